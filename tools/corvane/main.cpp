// corvane: the configuration store from the command line. See corvane(1).
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/kind_help.h"
#include "tools/corvane/suggestion.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <new>

namespace {

using namespace corvane_cli;

constexpr const char* kPathHelp =
    "Paths start at one of the store's collections and alternate collection / entry, for example "
    "SoftwareModules/ACME34401/DataComponents/Timeout. An entry is its name, #N for the N-th entry, "
    "or for a published API Name.Major.Minor.Type. Write \\/ for a / inside a name.";

constexpr const char* kBindHelp =
    "How settings reach a session: binding a session to a software module copies the module's settings "
    "whose UsedInSession is Required into the session; Optional and None settings are not copied. Of the "
    "module's structures, only the one named exactly \"Configurable Initial Settings\" is copied, with its Required "
    "members; a structure of any other name (\"Channel Defaults\") never reaches the session. The copies are "
    "made when the session is bound: a setting added to the module later reaches its sessions only when each "
    "is bound to the module again (corvane bind SESSION --module MODULE), which brings the new settings and "
    "refreshes the others' descriptions while keeping the values the session set. Binding another module, or "
    "none, first removes what the old module brought. corvane check warns of settings that cannot arrive.";

constexpr const char* kDryRunHelp = "Show what the edit would change and write nothing";

constexpr const char* kGlobalGroup = "Options for every command (before or after it)";

// The options every command takes, on the tool and on each command, so that they can stand
// anywhere on the line. A command that has an option of that name itself keeps its own.
void AddGlobalOptions(CLI::App* command, GlobalOptions& global) {
  // CLI11 throws when a name is added twice to one command, so each option is added only where
  // get_option_no_throw finds none. The copies write to the same GlobalOptions, which is why
  // corvane --json show and corvane show --json come out alike.
  if (!command->get_option_no_throw("--store"))
    command->add_option("--store", global.store, "Store file to use (default: CORVANEDEFAULT, else the master store)")
        ->group(kGlobalGroup);
  if (!command->get_option_no_throw("--json"))
    command->add_flag("--json", global.json, "Print JSON (where, show, resolve, check, kinds, diff)")->group(kGlobalGroup);
  if (!command->get_option_no_throw("--quiet"))
    command->add_flag("--quiet,-q", global.quiet, "Print nothing when an edit succeeds")->group(kGlobalGroup);
  if (!command->get_option_no_throw("--no-color"))
    command->add_flag("--no-color", global.noColor, "Print no colours")->group(kGlobalGroup);
}

// The filter that accepts every command makes get_subcommands return all registered ones; without
// a filter it returns just those parsed, which before app.parse would be none.
std::vector<std::string> CommandNames(CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
    names.push_back(command->get_name());
  return names;
}

// The first word that is no option (nor the value of --store) names the command. CLI11 would
// take a mistyped one for a stray argument and only say that a command is missing.
void CheckCommandWord(CLI::App& app, int argc, char** argv) {
  // Runs before parsing, on the raw words, and looks no further than the first candidate. In
  // corvane --store s.xml shwo, --store and s.xml are skipped and shwo is refused with kUsage.
  // When no candidate turns up, it returns and leaves the line to app.parse.
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // The value of --store is a word of its own here and would otherwise be taken for the command.
    // --store=FILE needs no such step, as the whole word begins with a dash.
    if (word == "--store") {
      ++i;
      continue;
    }
    if (word.empty() || word[0] == '-') continue;
    const std::vector<std::string> names = CommandNames(app);
    if (std::find(names.begin(), names.end(), word) != names.end()) return;
    throw CommandFailure("\"" + word + "\" is no corvane command; see corvane --help" + DidYouMean(word, names),
                         kUsage);
  }
}

// `corvane help COMMAND` prints what `corvane COMMAND --help` does.
int RunHelp(CLI::App& app, const std::string& command) {
  if (command.empty()) {
    // Not app.help(): that would show the help of the command parsed, which is help itself.
    Print(app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal));
    return kSuccess;
  }
  // Checked here because get_subcommand throws CLI11's own error for an unknown name; this way the
  // message and the status match those of a mistyped command.
  const std::vector<std::string> names = CommandNames(app);
  if (std::find(names.begin(), names.end(), command) == names.end())
    throw CommandFailure("\"" + command + "\" is no corvane command; see corvane --help" +
                             DidYouMean(command, names),
                         kUsage);
  Print(app.get_subcommand(command)->help(app.get_name()));
  return kSuccess;
}

// Declares the commands, parses the line, then runs the chosen command and returns its exit
// status. The option structures are locals that the parser and the callbacks hold by reference, so
// they must live, at function scope, until chosen() has run. To add a command, declare it before
// the AddGlobalOptions calls and have its callback set chosen.
int Run(int argc, char** argv) {
  CLI::App app{"corvane: see, check and change the instrument-driver configuration store.", "corvane"};
  // Exactly one command: a line with none, such as corvane --json, is a parse error and ends with
  // kUsage.
  app.require_subcommand(1);
  app.footer(kPathHelp);
  // A function rather than a text, so that LibraryRevision creates its store only when --version
  // is asked for.
  app.set_version_flag("--version", [] { return "corvane " + LibraryRevision(); }, "Print the library's revision");

  // Each command's callback picks what runs; it runs once the whole line is read, with the
  // options for every command wherever they stood.
  GlobalOptions global;
  // Set during parsing by the callback of the command found, and called afterwards. Running the
  // command outside the try block keeps its failures apart from CLI11's parse errors.
  std::function<int()> chosen;
  // The callback of a command whose options extend GlobalOptions: they take what was given for
  // every command before the command runs.
  auto Choose = [&](auto& options, auto run) {
    // options, global and chosen are the caller's own variables, so references to them stay valid;
    // run is a parameter of Choose, gone once it returns, and must be copied.
    return [&options, &global, &chosen, run] {
      chosen = [&options, &global, run] {
        // Assigns the base part alone, leaving the command's own options as parsed. It happens
        // when the command runs, by which time global is final.
        static_cast<GlobalOptions&>(options) = global;
        return run(options);
      };
    };
  };

  InitOptions init;
  CLI::App* initCommand = app.add_subcommand("init", "Set up the data folder, the schema and an empty master store");
  initCommand->add_option("--data-dir", init.dataDir, "Data folder (default: the one set, else /var/lib/corvane)");
  initCommand->add_option("--master", init.master, "Master store file (default: the one set, else in the data folder)");
  initCommand->add_flag("--dry-run", init.dryRun, "Show what init would set up and change nothing");
  // The outer lambda runs during parsing and the inner one afterwards, so both must capture Run's
  // variables by reference: a copy taken when the callback is declared would hold the defaults.
  initCommand->callback([&] { chosen = [&] { return RunInit(init); }; });

  CLI::App* where = app.add_subcommand("where", "Show the registry file, data folder and store locations");
  where->callback([&] { chosen = [&] { return RunWhere(global.store, global.json); }; });

  ShowOptions show;
  CLI::App* showCommand = app.add_subcommand("show", "Show the store, one collection or one entry");
  showCommand->add_option("WHAT", show.what, "Path of a collection or entry (default: the whole store)");
  showCommand->add_flag("--all", show.all, "Show values equal to their defaults too (--json always does)");
  // PositiveNumber refuses 0, negative numbers and text that is no number while parsing, so
  // --depth 0 ends with kUsage and RunShow does not start.
  showCommand->add_option("--depth", show.depth, "Show the tree at most N levels deep")
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  showCommand->footer(kPathHelp);
  showCommand->callback(Choose(show, RunShow));

  ExportOptions exportOptions;
  CLI::App* exportCommand = app.add_subcommand("export", "Write the whole store as JSON (the form show --json prints)");
  exportCommand->add_option("--output,-o", exportOptions.output, "File to write (default: stdout)")->type_name("FILE");
  exportCommand->callback(Choose(exportOptions, RunExport));

  ImportOptions importOptions;
  CLI::App* importCommand =
      app.add_subcommand("import", "Build the store from JSON that export wrote: a new store file, or replace one");
  importCommand->add_option("FILE", importOptions.file, "The JSON (- for stdin)")->required();
  importCommand->add_flag("--replace", importOptions.replace, "Replace what the store holds (needed unless empty)");
  importCommand->callback(Choose(importOptions, RunImport));

  LsOptions ls;
  CLI::App* lsCommand = app.add_subcommand("ls", "List the names in a collection, or the collections of an entry");
  lsCommand->add_option("PATH", ls.path, "Path of a collection or entry (default: the store's collections)");
  lsCommand->footer(kPathHelp);
  lsCommand->callback(Choose(ls, RunLs));

  ResolveOptions resolve;
  CLI::App* resolveCommand = app.add_subcommand("resolve", "What a driver loader gets for a logical or session name");
  resolveCommand->add_option("NAME", resolve.name, "Logical name or session name")->required();
  resolveCommand->callback(Choose(resolve, RunResolve));

  std::string validateFile;
  CLI::App* validate = app.add_subcommand("validate", "Check a store file against the schema and the store's rules");
  validate->add_option("FILE", validateFile, "Store file")->required();
  validate->callback([&] { chosen = [&] { return RunValidate(validateFile); }; });

  CLI::App* kindsCommand = app.add_subcommand("kinds", "List the kinds of object add makes");
  kindsCommand->footer("corvane add KIND --help lists a kind's properties, their types, values and defaults.");
  kindsCommand->callback([&] { chosen = [&] { return RunKinds(global.json); }; });

  std::string diffBefore, diffAfter;
  CLI::App* diffCommand = app.add_subcommand(
      "diff", "Compare two store files entry by entry; exit 0 when they hold the same, 1 when not");
  diffCommand->add_option("A", diffBefore, "The store file compared from")->required();
  diffCommand->add_option("B", diffAfter, "The store file compared to")->required();
  diffCommand->callback([&] { chosen = [&] { return RunDiff(diffBefore, diffAfter, global.json); }; });

  CheckOptions check;
  CLI::App* checkCommand =
      app.add_subcommand("check", "Warn of what a store file holds that the store accepts but is likely a mistake");
  checkCommand->add_option("FILE", check.file, "Store file (default: as for --store)");
  checkCommand->add_flag("--strict", check.strict, "Exit with 1 when there is a warning");
  checkCommand->callback(Choose(check, RunCheck));

  AddOptions add;
  // These kinds are written out by hand, whereas add KIND --help looks the kind up with FindKind,
  // so a new kind has to be named here as well.
  CLI::App* addCommand = app.add_subcommand(
      "add", "Add an object: api, module, asset, session, driver-session, logical-name, boolean, integer, real, "
             "string, api-reference, structure, physical-name, physical-range, virtual-name, virtual-range");
  // KIND is the first positional, so add.kind is filled when --help follows it; the CallForHelp
  // handler below relies on that.
  addCommand->add_option("KIND", add.kind, "Kind of object")->required();
  addCommand->add_option("NAME", add.name, "Its name")->required();
  addCommand->add_option("PROPERTY=VALUE", add.assignments, "Properties to set, each once");
  addCommand->add_option("--in", add.in, "Path of the object or collection it goes into");
  // One value for each --member, so that PROPERTY=VALUE may follow it.
  addCommand
      ->add_option("--member", add.members,
                   "A structure's member as JSON, in the form show --json prints, for example "
                   "'{\"Kind\": \"Real\", \"Name\": \"Range\", \"Value\": 10, \"Units\": \"V\"}'; "
                   "a member structure lists its own in \"DataComponents\"; once for each member")
      ->allow_extra_args(false);
  addCommand->add_flag("--dry-run", add.dryRun, kDryRunHelp);
  addCommand->footer(std::string("corvane add KIND --help lists KIND's properties; corvane kinds lists the kinds. ") +
                     kPathHelp);
  addCommand->callback(Choose(add, RunAdd));

  SetOptions set;
  CLI::App* setCommand = app.add_subcommand("set", "Set a property of an entry");
  setCommand->add_option("PATH", set.path, "Path of the entry")->required();
  setCommand->add_option("PROPERTY", set.property, "Property name")->required();
  // Required even when empty: corvane set PATH PROPERTY "" passes an empty value, while leaving
  // VALUE out is a usage error.
  setCommand->add_option("VALUE", set.value, "New value (a name for a reference; empty clears it)")->required();
  setCommand->add_flag("--dry-run", set.dryRun, kDryRunHelp);
  setCommand->footer(kPathHelp);
  setCommand->callback(Choose(set, RunSet));

  RemoveOptions removal;
  CLI::App* remove = app.add_subcommand("remove", "Remove an entry from its collection");
  remove->add_option("PATH", removal.path, "Path of the entry")->required();
  remove->add_flag("--dry-run", removal.dryRun, kDryRunHelp);
  remove->footer(kPathHelp);
  remove->callback(Choose(removal, RunRemove));

  BindOptions bind;
  CLI::App* bindCommand = app.add_subcommand("bind", "Bind a session to a software module and/or a hardware asset");
  bindCommand->add_option("SESSION", bind.session, "Session or driver session name")->required();
  // CLI11 owns these Option objects; the pointers stay valid as long as app does, which covers the
  // call of chosen().
  CLI::Option* module = bindCommand->add_option("--module", bind.module, "Software module name (empty unbinds)");
  CLI::Option* asset = bindCommand->add_option("--asset", bind.asset, "Hardware asset name (empty unbinds)");
  bindCommand->add_flag("--dry-run", bind.dryRun, kDryRunHelp);
  bindCommand->footer(kBindHelp);
  bindCommand->callback([&] {
    chosen = [&] {
      // After --module "" bind.module is empty and count() is 1, a request to unbind; without the
      // option it is empty too, but count() is 0. The flag carries that difference to RunBind.
      bind.moduleGiven = module->count() > 0;
      bind.assetGiven = asset->count() > 0;
      // Done by hand here, since this callback has the two flags to set and does not go through
      // Choose.
      static_cast<GlobalOptions&>(bind) = global;
      return RunBind(bind);
    };
  });

  ServeOptions serve;
  CLI::App* serveCommand =
      app.add_subcommand("serve", "Serve the configuration page and its JSON API on this machine until stopped");
  serveCommand->add_option("--port", serve.port, "Port to serve on (default: 0, a free one)")->type_name("N");
  serveCommand->add_flag("--open", serve.open, "Open the page in the desktop's browser");
  serveCommand->add_option("--listen", serve.listen, "Address to serve on (default: 127.0.0.1); beyond loopback needs --token")
      ->type_name("ADDR");
  serveCommand->add_flag("--token", serve.token, "Require a random token, printed once in the URL, on every API request");
  serveCommand->footer("Prints the page's URL on one line, then serves until interrupted. See corvane(1), SERVE.");
  serveCommand->callback(Choose(serve, RunServe));

  std::string registerLibrary, unregisterLibrary;
  CLI::App* registerCommand = app.add_subcommand("register", "Register a library's classes in the registry");
  registerCommand->add_option("LIBRARY", registerLibrary, "Library to register (default: the corvane library)");
  registerCommand->callback([&] { chosen = [&] { return RunRegister(registerLibrary); }; });
  CLI::App* unregisterCommand = app.add_subcommand("unregister", "Remove a library's classes from the registry");
  unregisterCommand->add_option("LIBRARY", unregisterLibrary, "Library to unregister (default: the corvane library)");
  unregisterCommand->callback([&] { chosen = [&] { return RunUnregister(unregisterLibrary); }; });

  std::string helpTopic;
  CLI::App* helpCommand = app.add_subcommand("help", "Show the help of corvane, or of one command");
  helpCommand->add_option("COMMAND", helpTopic, "The command (default: corvane itself)");
  helpCommand->callback([&] { chosen = [&] { return RunHelp(app, helpTopic); }; });

  // Comes after the last add_subcommand, since a command declared later would lack these options,
  // and after each command's own options, so that the check for an existing name sees them.
  AddGlobalOptions(&app, global);
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) AddGlobalOptions(command, global);

  try {
    // Has to precede app.parse, which would report a mistyped command in its own words first. Its
    // CommandFailure matches neither handler below and goes on to main.
    CheckCommandWord(app, argc, argv);
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // add KIND --help: add's help, then the kind's properties.
    const Kind* kind = addCommand->parsed() ? FindKind(add.kind) : nullptr;
    // CallForHelp is a kind of ParseError, so its handler stands first. Without a kind that
    // FindKind knows, as in corvane show --help, app.exit prints the ordinary help and returns 0.
    if (!kind) return app.exit(CLI::CallForHelp());
    Print(addCommand->help(app.get_name()) + "\n" + PropertiesHelp(*kind));
    return kSuccess;
  } catch (const CLI::ParseError& error) {
    // app.exit prints the message and returns CLI11's code. That is 0 for --version, which also
    // arrives as an exception; the nonzero codes, which differ by kind of error, become kUsage.
    const int code = app.exit(error);
    return code == 0 ? kSuccess : kUsage;
  }
  // Calling an empty std::function would throw, hence the test.
  return chosen ? chosen() : kSuccess;
}

}  // namespace

// Turns the exceptions Run lets out into a message on stderr and an exit status. CommandFailure
// and bad_alloc derive from std::exception and so must be caught before it. Only CommandFailure
// brings its own status, for example kUsage for a mistyped command; the other two fall through to
// kRefused.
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
