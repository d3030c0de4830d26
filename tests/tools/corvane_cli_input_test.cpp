// How the tool reads its command line: the options every command takes wherever they stand,
// help, suggestions for what was mistyped, and one rule for exit statuses: 2 for a command line
// the tool cannot use, 1 for what the store or the file refused. A refused line changes nothing.
#include "tools/station_fixture.h"

namespace cli_testing {
namespace {

class InputTest : public StationTest {};

// The settable properties in the order the tool lists them, shared by the messages of add and set
// below.
constexpr const char* kModuleProperties =
    "Name, Description, ProgID, ModulePath, ModulePath32, ModulePath64, Prefix, AssemblyQualifiedClassName, "
    "SupportedInstrumentModels";

// These lines fail on the command line's own words: commands, options, kinds, properties,
// collections and the way a path is written. A misspelled collection belongs here and gives 2,
// while a misspelled entry inside a collection gives 1, as a later test shows.
TEST_F(InputTest, WhatIsWrongWithTheCommandLineExitsTwo) {
  // A std::string is needed because the messages are joined with +, which does not work between
  // two string literals or pointers.
  const std::string modules = kModuleProperties;
  // A suggestion appears only when something similar exists: "shwo" gets one, "frobnicate" none.
  // Properties are matched without regard to letter case, so "progid=a" and "ProgID=b" count as
  // the same one given twice, and the NAME argument counts as Name. For a wrong escape the message
  // shows the whole character after the backslash, both bytes of it in the UTF-8 case.
  ExpectRefused({
      {{"shwo"}, 2, "corvane: \"shwo\" is no corvane command; see corvane --help\ndid you mean \"show\"?\n"},
      {{"--store", "x.xml", "frobnicate"}, 2, "corvane: \"frobnicate\" is no corvane command; see corvane --help\n"},
      {{"show", "--bogus"}, 2, "The following argument was not expected: --bogus\nRun with --help for more information.\n"},
      {{"add", "modul", "X"},
       2,
       "corvane: \"modul\" is no kind of object; kinds: api, module, asset, session, driver-session, logical-name, "
       "boolean, integer, real, string, api-reference, structure, physical-name, physical-range, virtual-name, "
       "virtual-range\ndid you mean \"module\"?\n"},
      {{"add", "module", "X", "Descripton=x"},
       2,
       "corvane: \"Descripton=x\" does not set a property of a SoftwareModule (PROPERTY=VALUE, where PROPERTY is one "
       "of " + modules + ")\ndid you mean \"Description\"?\n"},
      {{"set", "SoftwareModules/ACME34401", "descripton", "x"},
       2,
       "corvane: a SoftwareModule has no property descripton that can be set; it has " + modules +
           "\ndid you mean \"Description\"?\n"},
      {{"add", "module", "X", "ProgID=a", "ProgID=b"}, 2, "corvane: ProgID is given twice: \"ProgID=a\" and \"ProgID=b\"\n"},
      {{"add", "module", "X", "progid=a", "ProgID=b"}, 2, "corvane: ProgID is given twice: \"progid=a\" and \"ProgID=b\"\n"},
      {{"add", "asset", "X", "Name=Y"}, 2, "corvane: Name is given twice: the NAME \"X\" and \"Name=Y\"\n"},
      {{"show", "Sesions"},
       2,
       "corvane: a path starts with one of the store's collections: PublishedAPIs, SoftwareModules, HardwareAssets, "
       "Sessions, DriverSessions, LogicalNames; \"Sesions\" is none of them\ndid you mean \"Sessions\"?\n"},
      {{"ls", "SoftwareModules/ACME34401/DataComponent"},
       2,
       "corvane: a SoftwareModule holds the collections PublishedAPIs, DataComponents, PhysicalNames; "
       "\"DataComponent\" is none of them\ndid you mean \"DataComponents\"?\n"},
      {{"show", "LogicalNames/back\\slash"},
       2,
       "corvane: the path \"LogicalNames/back\\slash\" holds \\s, which escapes nothing: write \\/ for a / in a name, "
       "\\\\ for a \\ and \\# for a leading #\n"},
      {{"remove", "HardwareAssets/D\\\xC3\xBCsseldorf"},
       2,
       "corvane: the path \"HardwareAssets/D\\\xC3\xBCsseldorf\" holds \\\xC3\xBC, which escapes nothing: write \\/ "
       "for a / in a name, \\\\ for a \\ and \\# for a leading #\n"},
      {{"remove", "HardwareAssets"}, 2, "corvane: HardwareAssets names a collection; remove takes one entry\n"},
      {{"add", "virtual-range", "V", "--in", "SoftwareModules/ACME34401"},
       2,
       "corvane: a SoftwareModule holds no virtual-range\n"},
      {{"add", "structure", "S", "--in", "SoftwareModules/ACME34401", "--member", R"({"Kind": "Strng", "Name": "a"})"},
       2,
       "corvane: \"Strng\" is no kind of object\ndid you mean \"String\"?\n"},
      {{"add", "structure", "S", "--in", "SoftwareModules/ACME34401", "--member", R"({"Kind": "String", "Nme": "a"})"},
       2,
       "corvane: a String has no property Nme\ndid you mean \"Name\"?\n"},
      {{"add", "structure", "S", "--in", "SoftwareModules/ACME34401", "--member", "[1,"},
       2,
       "corvane: --member [1, is not JSON\n"},
  });
}

// The library keys any name; the tool gives none that cannot be told apart on a screen or typed
// back, whichever way the name is given.
TEST_F(InputTest, NamesOfBlanksOrControlCharactersAreRefused) {
  const std::string blanks = "corvane: the name \"   \" is only blanks; a name needs something to see\n";
  // Takes the name as the message lists it, in quotes and with control characters escaped, so that
  // the message does not itself print the tab or line break it complains of.
  auto control = [](const std::string& listed) {
    return "corvane: the name " + listed + " holds a control character (tab, newline, ...); a name cannot\n";
  };
  // Names come in as the NAME argument, as a new value for Name and inside a --member. In the last
  // case the raw string holds a JSON escape, which turns into a real tab only when parsed. U+0085
  // takes two bytes in UTF-8, both above the ASCII control range, so it is found only by looking
  // at characters and not at single bytes.
  ExpectRefused({
      {{"add", "asset", "   "}, 2, blanks},
      {{"add", "asset", "tab\there"}, 2, control("\"tab\\there\"")},
      {{"add", "logical-name", "line\nbreak", "Session=BenchDmmSession"}, 2, control("\"line\\nbreak\"")},
      {{"add", "module", "next\xC2\x85line"}, 2, control("\"next\\u0085line\"")},
      {{"set", "HardwareAssets/Bench DMM", "Name", "   "}, 2, blanks},
      {{"set", "LogicalNames/DMM1", "Name", "DMM\r1"}, 2, control("\"DMM\\r1\"")},
      {{"add", "structure", "S", "--in", "SoftwareModules/ACME34401", "--member",
        R"({"Kind": "Integer", "Name": "a\tb"})"},
       2,
       control("\"a\\tb\"")},
  });
  // Blanks inside a name, and names beyond ASCII, are names like any other.
  Succeed({"add", "asset", "Bench DMM 2"});
  // The literal is split before the 3 because a hex escape takes every hex digit that follows:
  // unsplit, it would read as \xA03, too large for a char. The name holds a no-break space, which
  // is accepted between visible characters.
  Succeed({"add", "asset", "D\xC3\xBCsseldorf\xC2\xA0" "3"});
}

// The command line is well formed here, and what fails is the lookup in the store. Its own message
// is passed on unchanged, including the blank before the line break.
TEST_F(InputTest, WhatTheStoreRefusesExitsOneWithANearbyName) {
  // Entry names are matched by letter case, so "acme34401" is not found, but the suggestion looks
  // past the case and offers "ACME34401". A logical name given to bind is refused with the name of
  // its session, not followed to it, although resolve does accept logical names.
  ExpectRefused({
      {{"show", "SoftwareModules/acme34401"},
       1,
       "corvane: nothing named \"acme34401\" in SoftwareModules:\nCorvane.ZelSoftwareModuleCollection.1: get_Item "
       "failed.  acme34401 does not exist in the collection. \ndid you mean \"ACME34401\"?\n"},
      {{"set", "DriverSessions/BenchDmmSession", "HardwareAsset", "Bench DVM"},
       1,
       "corvane: nothing named \"Bench DVM\" in HardwareAssets:\nCorvane.ZelHardwareAssetCollection.1: get_Item "
       "failed.  Bench DVM does not exist in the collection. \ndid you mean \"Bench DMM\"?\n"},
      {{"resolve", "BenchDmmSesion"},
       1,
       "corvane: \"BenchDmmSesion\" does not resolve:\nCorvane.ZelConfigStore.1: GetSession failed.  The specified "
       "name or logical name BenchDmmSesion can not be resolved to a Session. \ndid you mean \"BenchDmmSession\"?\n"},
      // Nothing near: no suggestion.
      {{"resolve", "Oscilloscope"},
       1,
       "corvane: \"Oscilloscope\" does not resolve:\nCorvane.ZelConfigStore.1: GetSession failed.  The specified "
       "name or logical name Oscilloscope can not be resolved to a Session. \n"},
      {{"bind", "DMM1", "--module", "ACME34401"},
       1,
       "corvane: \"DMM1\" is a logical name, not a session; its session is \"BenchDmmSession\"\n"},
      {{"bind", "Nope", "--module", "ACME34401"},
       1,
       "corvane: nothing named \"Nope\" in Sessions:\nCorvane.ZelSessionCollection.1: get_Item failed.  Nope does "
       "not exist in the collection. \n"},
  });
}

// Works on a copy of the master, so that an add that ignored --store would show up in the master
// at the end.
TEST_F(InputTest, OptionsForEveryCommandStandBeforeOrAfterIt) {
  const std::string other = (Folder() / "other.xml").string();
  WriteAll(other, ReadAll(Master()));
  const std::vector<std::vector<std::string>> adds = {
      {"--store", other, "add", "asset", "A1"},
      {"add", "--store", other, "asset", "A2"},
      {"add", "asset", "A3", "--store", other},
  };
  for (const auto& args : adds) Succeed(args);
  // "Bench DMM" was in the copied store before the three adds and still comes last: the entries
  // are listed by name, not in the order they were added.
  const Json expected = {"A1", "A2", "A3", "Bench DMM"};
  for (const auto& args : std::vector<std::vector<std::string>>{{"--json", "--store", other, "show", "HardwareAssets"},
                                                                {"show", "HardwareAssets", "--store", other, "--json"},
                                                                {"--no-color", "show", "--json", "--store", other,
                                                                 "HardwareAssets"}}) {
    Json names = Json::array();
    for (const Json& asset : ParsedOutput(Succeed(args))) names.push_back(asset["name"]);
    EXPECT_EQ(names, expected) << Describe(args, {});
  }
  // The master still has its one asset; an add whose --store went unnoticed would have raised the
  // count.
  EXPECT_EQ(ParsedOutput(Succeed({"show", "--json", "HardwareAssets"})).size(), 1u) << "the master is untouched";
}

TEST_F(InputTest, QuietEditsSayNothingButStillEdit) {
  // The order matters: Spare has to exist before it can be described or bound. The option is tried
  // in both spellings, before the command, right after it and at the end.
  const std::vector<std::vector<std::string>> edits = {
      {"--quiet", "add", "asset", "Spare"},
      {"set", "-q", "HardwareAssets/Spare", "Description", "On the shelf"},
      {"bind", "BenchDmmSession", "--asset", "Spare", "--quiet"},
      {"-q", "remove", "LogicalNames/DMM1"},
  };
  for (const auto& args : edits) EXPECT_EQ(Succeed(args).out, "") << Describe(args, {});
  // Silence looks the same whether an edit was made or skipped, so the results are read back from
  // the store.
  const Json session = ParsedOutput(Succeed({"show", "--json", "DriverSessions/BenchDmmSession"}));
  EXPECT_EQ(session["hardwareAsset"], "Spare");
  EXPECT_EQ(ParsedOutput(Succeed({"show", "--json", "HardwareAssets/Spare"}))["description"], "On the shelf");
  EXPECT_EQ(ParsedOutput(Succeed({"show", "--json", "LogicalNames"})), Json::array());
}

// PROPERTY=VALUE after a --member is a property of the structure, not a second member.
TEST_F(InputTest, MemberTakesOneValue) {
  Succeed({"add", "structure", "Trigger", "--in", "SoftwareModules/ACME34401", "--member",
           R"({"Kind": "String", "Name": "Source", "Value": "Bus"})", "Description=When to measure"});
  const Json trigger = ParsedOutput(Succeed({"show", "--json", "SoftwareModules/ACME34401/DataComponents/Trigger"}));
  EXPECT_EQ(trigger["description"], "When to measure");
  // One component, Source, shows that the argument after the JSON was not taken as another member.
  EXPECT_EQ(trigger["dataComponents"].size(), 1u);
}

// A member may be written as show --json prints an entry: camelCase keys, "kind" among them.
TEST_F(InputTest, MemberTakesTheFormShowJsonPrints) {
  // The key "kind" comes second on purpose of the form: show may print the name first, so the kind
  // must be found wherever it stands. Elsewhere in these tests members are written with
  // capitalised keys, and both spellings are accepted.
  Succeed({"add", "structure", "Limits", "--in", "SoftwareModules/ACME34401", "--member",
           R"({"name": "Ceiling", "kind": "Integer", "value": 7, "usedInSession": "Required"})"});
  const Json member =
      ParsedOutput(Succeed({"show", "--json", "SoftwareModules/ACME34401/DataComponents/Limits/DataComponents/Ceiling"}));
  EXPECT_EQ(member["kind"], "Integer");
  // Compared with a number, not a string: the value given as JSON 7 has to come back as 7.
  EXPECT_EQ(member["value"], 7);
  EXPECT_EQ(member["usedInSession"], "Required");
}

TEST_F(InputTest, HelpCommandIsTheCommandsOwnHelp) {
  // The names are copied into a std::string so that they can be joined to the usage text below.
  // The list includes help itself, which must describe itself like any other command.
  for (const std::string command : {"show", "add", "bind", "help"}) {
    const CliResult help = Succeed({"help", command});
    EXPECT_EQ(help.out, Succeed({command, "--help"}).out) << command;
    EXPECT_NE(help.out.find("Usage: corvane " + command), std::string::npos) << help.out;
  }
  EXPECT_EQ(Succeed({"help"}).out, Succeed({"--help"}).out);
  // An unknown name after help gets the same refusal and suggestion as when it is typed as a
  // command.
  ExpectRefused({{{"help", "shwo"}, 2, "corvane: \"shwo\" is no corvane command; see corvane --help\ndid you mean \"show\"?\n"}});
}

}  // namespace
}  // namespace cli_testing
