// corvane: the configuration store from the command line. See corvane(1).
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <new>

namespace {

using namespace corvane_cli;

constexpr const char* kPathHelp =
    "Paths start at one of the store's collections and alternate collection / entry, for example "
    "SoftwareModules/ACME34401/DataComponents/Timeout. An entry is its name, #N for the N-th entry, "
    "or for a published API Name.Major.Minor.Type. Write \\/ for a / inside a name.";

void AddStoreOption(CLI::App* command, std::string& store) {
  command->add_option("--store", store, "Store file to use (default: CORVANEDEFAULT, else the master store)");
}

int Run(int argc, char** argv) {
  CLI::App app{"corvane: see, check and change the instrument-driver configuration store.", "corvane"};
  app.require_subcommand(1);
  app.footer(kPathHelp);
  app.set_version_flag("--version", [] { return "corvane " + LibraryRevision(); }, "Print the library's revision");

  int status = kSuccess;
  InitOptions init;
  CLI::App* initCommand = app.add_subcommand("init", "Set up the data folder, the schema and an empty master store");
  initCommand->add_option("--data-dir", init.dataDir, "Data folder (default: the one set, else /var/lib/corvane)");
  initCommand->add_option("--master", init.master, "Master store file (default: the one set, else in the data folder)");
  initCommand->callback([&] { status = RunInit(init); });

  std::string whereStore;
  bool whereJson = false;
  CLI::App* where = app.add_subcommand("where", "Show the registry file, data folder and store locations");
  AddStoreOption(where, whereStore);
  where->add_flag("--json", whereJson, "Print JSON");
  where->callback([&] { status = RunWhere(whereStore, whereJson); });

  ShowOptions show;
  CLI::App* showCommand = app.add_subcommand("show", "Show the store, one collection or one entry");
  AddStoreOption(showCommand, show.store);
  showCommand->add_flag("--json", show.json, "Print JSON");
  showCommand->add_option("WHAT", show.what, "Path of a collection or entry (default: the whole store)");
  showCommand->footer(kPathHelp);
  showCommand->callback([&] { status = RunShow(show); });

  LsOptions ls;
  CLI::App* lsCommand = app.add_subcommand("ls", "List the names in a collection, or the collections of an entry");
  AddStoreOption(lsCommand, ls.store);
  lsCommand->add_option("PATH", ls.path, "Path of a collection or entry (default: the store's collections)");
  lsCommand->footer(kPathHelp);
  lsCommand->callback([&] { status = RunLs(ls); });

  ResolveOptions resolve;
  CLI::App* resolveCommand = app.add_subcommand("resolve", "What a driver loader gets for a logical or session name");
  AddStoreOption(resolveCommand, resolve.store);
  resolveCommand->add_flag("--json", resolve.json, "Print JSON");
  resolveCommand->add_option("NAME", resolve.name, "Logical name or session name")->required();
  resolveCommand->callback([&] { status = RunResolve(resolve); });

  std::string validateFile;
  CLI::App* validate = app.add_subcommand("validate", "Check a store file against the schema and the store's rules");
  validate->add_option("FILE", validateFile, "Store file")->required();
  validate->callback([&] { status = RunValidate(validateFile); });

  CheckOptions check;
  CLI::App* checkCommand =
      app.add_subcommand("check", "Warn of what a store file holds that the store accepts but is likely a mistake");
  AddStoreOption(checkCommand, check.store);
  checkCommand->add_option("FILE", check.file, "Store file (default: as for --store)");
  checkCommand->add_flag("--json", check.json, "Print JSON");
  checkCommand->add_flag("--strict", check.strict, "Exit with 1 when there is a warning");
  checkCommand->callback([&] { status = RunCheck(check); });

  AddOptions add;
  CLI::App* addCommand = app.add_subcommand(
      "add", "Add an object: api, module, asset, session, driver-session, logical-name, boolean, integer, real, "
             "string, api-reference, structure, physical-name, physical-range, virtual-name, virtual-range");
  AddStoreOption(addCommand, add.store);
  addCommand->add_option("KIND", add.kind, "Kind of object")->required();
  addCommand->add_option("NAME", add.name, "Its name")->required();
  addCommand->add_option("PROPERTY=VALUE", add.assignments, "Properties to set");
  addCommand->add_option("--in", add.in, "Path of the object or collection it goes into");
  addCommand->add_option("--member", add.members,
                         "A structure's member as JSON, in the form show --json prints, for example "
                         "'{\"Kind\": \"Real\", \"Name\": \"Range\", \"Value\": 10, \"Units\": \"V\"}'; "
                         "a member structure lists its own in \"DataComponents\"");
  addCommand->footer(kPathHelp);
  addCommand->callback([&] { status = RunAdd(add); });

  SetOptions set;
  CLI::App* setCommand = app.add_subcommand("set", "Set a property of an entry");
  AddStoreOption(setCommand, set.store);
  setCommand->add_option("PATH", set.path, "Path of the entry")->required();
  setCommand->add_option("PROPERTY", set.property, "Property name")->required();
  setCommand->add_option("VALUE", set.value, "New value (a name for a reference; empty clears it)")->required();
  setCommand->footer(kPathHelp);
  setCommand->callback([&] { status = RunSet(set); });

  std::string removeStore, removePath;
  CLI::App* remove = app.add_subcommand("remove", "Remove an entry from its collection");
  AddStoreOption(remove, removeStore);
  remove->add_option("PATH", removePath, "Path of the entry")->required();
  remove->footer(kPathHelp);
  remove->callback([&] { status = RunRemove(removeStore, removePath); });

  BindOptions bind;
  CLI::App* bindCommand = app.add_subcommand("bind", "Bind a session to a software module and/or a hardware asset");
  AddStoreOption(bindCommand, bind.store);
  bindCommand->add_option("SESSION", bind.session, "Session or driver session name")->required();
  CLI::Option* module = bindCommand->add_option("--module", bind.module, "Software module name (empty unbinds)");
  CLI::Option* asset = bindCommand->add_option("--asset", bind.asset, "Hardware asset name (empty unbinds)");
  bindCommand->callback([&] {
    bind.moduleGiven = module->count() > 0;
    bind.assetGiven = asset->count() > 0;
    status = RunBind(bind);
  });

  std::string registerLibrary, unregisterLibrary;
  CLI::App* registerCommand = app.add_subcommand("register", "Register a library's classes in the registry");
  registerCommand->add_option("LIBRARY", registerLibrary, "Library to register (default: the corvane library)");
  registerCommand->callback([&] { status = RunRegister(registerLibrary); });
  CLI::App* unregisterCommand = app.add_subcommand("unregister", "Remove a library's classes from the registry");
  unregisterCommand->add_option("LIBRARY", unregisterLibrary, "Library to unregister (default: the corvane library)");
  unregisterCommand->callback([&] { status = RunUnregister(unregisterLibrary); });

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? kSuccess : kUsage;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const CommandFailure& failure) {
    std::fprintf(stderr, "corvane: %s\n", failure.what());
    return failure.status();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "corvane: out of memory\n");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "corvane: %s\n", failure.what());
  }
  return kRefused;
}
