// The subcommands. Each returns the tool's exit status or throws CommandFailure; what it prints
// goes to stdout.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace corvane_cli {

// What may be given anywhere on the line, before or after the command.
// Each command's options extend these, so that a command reads them where it reads its own.
struct GlobalOptions {
  std::string store;
  bool json = false;
  bool quiet = false;    // no report of what an edit did
  bool noColor = false;  // nothing is coloured yet; taken so that scripts can ask for it already
};

struct InitOptions {
  std::string dataDir;
  std::string master;
  bool dryRun = false;  // say what would be set up, change nothing
};
struct ShowOptions : GlobalOptions {
  std::string what;
  bool all = false;  // the tree shows values equal to their defaults too (JSON always does)
  int depth = 0;     // the tree's lines at most this deep; 0 for all
};
struct ExportOptions : GlobalOptions {
  std::string output;  // empty for stdout
};
struct ImportOptions : GlobalOptions {
  std::string file;  // the JSON export ("-" for stdin)
  bool replace = false;
};
struct ResolveOptions : GlobalOptions {
  std::string name;
};
struct AddOptions : GlobalOptions {
  std::string kind;
  std::string name;
  std::string in;
  std::vector<std::string> assignments;  // PROPERTY=VALUE
  std::vector<std::string> members;      // a structure's members, as JSON objects
  bool dryRun = false;  // show what would change, write nothing
};
struct SetOptions : GlobalOptions {
  std::string path;
  std::string property;
  std::string value;
  bool dryRun = false;  // show what would change, write nothing
};
struct RemoveOptions : GlobalOptions {
  std::string path;
  bool dryRun = false;  // show what would change, write nothing
};
struct LsOptions : GlobalOptions {
  std::string path;  // empty for the store's own collections
};
struct CheckOptions : GlobalOptions {
  std::string file;  // the same as store, as an argument
  bool strict = false;  // warnings make the exit status 1
};
struct BindOptions : GlobalOptions {
  std::string session;
  std::string module;
  std::string asset;
  bool moduleGiven = false;
  bool assetGiven = false;
  bool dryRun = false;  // show what would change, write nothing
};

struct ServeOptions : GlobalOptions {
  int port = 0;        // 0 picks a free one
  bool open = false;   // start the desktop's browser on the page
  std::string listen;  // the address to serve on; empty for 127.0.0.1
  bool token = false;  // every /api/ request needs a random bearer token, printed once
};

int RunInit(const InitOptions& options);
int RunWhere(const std::string& store, bool json);
int RunShow(const ShowOptions& options);
int RunExport(const ExportOptions& options);
int RunImport(const ImportOptions& options);
int RunLs(const LsOptions& options);
int RunResolve(const ResolveOptions& options);
int RunValidate(const std::string& file);
int RunCheck(const CheckOptions& options);
int RunAdd(const AddOptions& options);
int RunSet(const SetOptions& options);
int RunRemove(const RemoveOptions& options);
int RunBind(const BindOptions& options);
int RunKinds(bool json);
int RunServe(const ServeOptions& options);
int RunDiff(const std::string& before, const std::string& after, bool json);
int RunRegister(const std::string& library);
int RunUnregister(const std::string& library);
std::string LibraryRevision();

// Writes text to stdout in one piece.
void Print(const std::string& text);

}  // namespace corvane_cli
