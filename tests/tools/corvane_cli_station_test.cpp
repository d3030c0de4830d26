// Looking at a station the tool built: show as text and as JSON, show narrowed by a path,
// resolve as a driver loader sees it, and validate.
#include "tools/station_fixture.h"

namespace cli_testing {
namespace {

// The entry of a JSON list with this name.
Json Named(const Json& list, const std::string& name) {
  // An entry without a name counts as named "", and the first match wins. The match is returned as
  // a copy, so the result stays usable after the list it came from is gone.
  for (const Json& entry : list)
    if (entry.value("name", "") == name) return entry;
  // ADD_FAILURE records the failure without leaving the function, which FAIL could not do here
  // because the function returns a value. The return below is therefore still reached and has to
  // yield a Json.
  ADD_FAILURE() << "nothing named " << name << " in " << list.dump();
  return Json::object();
}

// The names keep the order of the list, so comparing the result with a Lines checks order and
// count as well as content. An empty list gives an empty vector, and an entry without a name gives
// "" rather than being skipped.
std::vector<std::string> Names(const Json& list) {
  std::vector<std::string> names;
  for (const Json& entry : list) names.push_back(entry.value("name", ""));
  return names;
}

using Lines = std::vector<std::string>;

// The empty subclass gives these tests a suite name of their own; everything they call on the
// station comes from StationTest.
class StationViewTest : public StationTest {};

TEST_F(StationViewTest, ShowDrawsTheStationAsATree) {
  const std::string text = Succeed({"show"}).out;
  // Each block must appear as written, indentation included: nesting is what the tree shows.
  const std::vector<std::string> blocks = {
      "file: " + Master().string() + "\n",
      "publishedApis (1)\n  Dmm  [PublishedAPI]\n    majorVersion: 4\n    minorVersion: 1\n    type: COM\n",
      "softwareModules (1)\n  ACME34401  [SoftwareModule]\n    description: Driver for the 34401 digital multimeter\n"
      "    progId: ACME34401.ACME34401.1\n",
      "    dataComponents (3)\n      Configurable Initial Settings  [Structure]\n",
      "        dataComponents (2)\n          AutoZero  [Boolean]\n",
      // A setting's type, help context 0 and empty texts are its defaults: left out.
      "          Range  [Real]\n            usedInSession: Required\n            value: 10.0\n            units: V\n",
      "    physicalNames (2)\n      Channel  [PhysicalName]\n        rcName: Channel\n        physicalNames (empty)\n"
      "        physicalRanges (1)\n          Bank  [PhysicalRange]\n            min: 101\n            max: 120\n",
      "      Front  [PhysicalName]\n        rcName: Front\n        physicalNames (1)\n          Sense  [PhysicalName]\n",
      "hardwareAssets (1)\n  Bench DMM  [HardwareAsset]\n    description: Bench multimeter\n"
      "    ioResourceDescriptor: GPIB0::22::INSTR\n    dataComponents (empty)\n",
      // The driver session is shown once, under driverSessions; the store holds no other session.
      "sessions (empty)\ndriverSessions (1)\n  BenchDmmSession  [DriverSession]\n"
      "    softwareModule: ACME34401\n    softwareModuleName: ACME34401\n    hardwareAsset: Bench DMM\n"
      "    driverSetup: Model=34401A\n    simulate: true\n    dataComponents (2)\n",
      "      Scan  [VirtualName]\n        mapTo: Channel\n        virtualRanges (1)\n          Bank  [VirtualRange]\n"
      "            min: 1\n            max: 8\n            startingPhysicalIndex: 101\n",
      "logicalNames (1)\n  DMM1  [LogicalName]\n    description: The bench meter\n    session: BenchDmmSession\n",
  };
  // Each block is searched for on its own, so the order of the blocks and any text between them
  // are left open, while the lines inside a block must follow one another exactly. The
  // driverSessions block also backs the check below: if the name were missing, find and rfind
  // would both give npos and compare equal.
  for (const std::string& block : blocks) EXPECT_NE(text.find(block), std::string::npos) << block << "\nin\n" << text;
  // Each session once: its name is on one line only.
  EXPECT_EQ(text.find("BenchDmmSession  ["), text.rfind("BenchDmmSession  [")) << text;
}

TEST_F(StationViewTest, ShowJsonHoldsEveryObjectWithReferencesByName) {
  const Json store = ParsedOutput(Succeed({"show", "--json"}));
  // The store is const, so indexing it does not add a missing key as it would on a mutable Json;
  // each key read here has to be present.
  EXPECT_EQ(store["file"], Master().string());
  EXPECT_EQ(Names(store["publishedApis"]), Lines{"Dmm"});
  EXPECT_EQ(Names(store["softwareModules"]), Lines{"ACME34401"});
  EXPECT_EQ(Names(store["hardwareAssets"]), Lines{"Bench DMM"});
  // A driver session is listed once, among the driver sessions, not again among the sessions.
  EXPECT_EQ(store["sessions"], Json::array());
  EXPECT_EQ(Names(store["driverSessions"]), Lines{"BenchDmmSession"});
  // Comparing the whole array also fails on an extra property or a second entry, which a
  // comparison of names alone would let through.
  EXPECT_EQ(store["logicalNames"],
            Json::parse(R"([{"name": "DMM1", "kind": "LogicalName", "description": "The bench meter",
                             "session": "BenchDmmSession"}])"));

  // A reference is enough here because store lives to the end of the test; results of Named are
  // held by value instead.
  const Json& module = store["softwareModules"][0];
  EXPECT_EQ(module["kind"], "SoftwareModule");
  EXPECT_EQ(module["modulePath64"], "/opt/acme/lib/libacme34401.so");
  EXPECT_EQ(module["modulePath32"], "/opt/acme/lib32/libacme34401.so");
  EXPECT_EQ(module["supportedInstrumentModels"], "34401A, 34410A");
  EXPECT_EQ(Names(module["publishedApis"]), Lines{"Dmm"});
  // The extra parentheses are needed with more than one name: the preprocessor does not treat
  // braces as grouping, so the commas would split the macro's arguments.
  EXPECT_EQ(Names(module["dataComponents"]), (Lines{"Configurable Initial Settings", "Timeout", "TriggerSource"}));
  const Json structure = Named(module["dataComponents"], "Configurable Initial Settings");
  EXPECT_EQ(structure["kind"], "Structure");
  EXPECT_EQ(Names(structure["dataComponents"]), (Lines{"AutoZero", "Range"}));
  const Json range = Named(structure["dataComponents"], "Range");
  EXPECT_EQ(range["kind"], "Real");
  EXPECT_EQ(range["type"], "Real");
  EXPECT_EQ(range["usedInSession"], "Required");
  // JSON numbers compare by value, so 10 and 10.0 are equal here; that the setting is a real
  // number is covered by the kind and type checks above.
  EXPECT_EQ(range["value"], 10.0);
  EXPECT_EQ(range["units"], "V");
  EXPECT_EQ(Named(structure["dataComponents"], "AutoZero")["value"], true);
  const Json timeout = Named(module["dataComponents"], "Timeout");
  EXPECT_EQ(timeout["value"], 2000);
  EXPECT_EQ(timeout["units"], "ms");
  EXPECT_EQ(timeout["description"], "I/O timeout");
  const Json channel = Named(module["physicalNames"], "Channel");
  EXPECT_EQ(channel["rcName"], "Channel");
  EXPECT_EQ(channel["physicalRanges"],
            Json::parse(R"([{"name": "Bank", "kind": "PhysicalRange", "min": 101, "max": 120}])"));
  // The inner Named returns a temporary that lives until the end of the full expression, so
  // indexing it and passing the part on to Names is fine.
  EXPECT_EQ(Names(Named(module["physicalNames"], "Front")["physicalNames"]), Lines{"Sense"});

  EXPECT_EQ(store["hardwareAssets"][0]["ioResourceDescriptor"], "GPIB0::22::INSTR");
  const Json& session = store["driverSessions"][0];
  EXPECT_EQ(session["kind"], "DriverSession");
  EXPECT_EQ(session["softwareModule"], "ACME34401");
  EXPECT_EQ(session["hardwareAsset"], "Bench DMM");
  EXPECT_EQ(session["driverSetup"], "Model=34401A");
  EXPECT_EQ(session["simulate"], true);
  // Binding gave the session the driver's required settings, and only those.
  EXPECT_EQ(Names(session["dataComponents"]), (Lines{"Configurable Initial Settings", "Timeout"}));
  // The module's structure holds AutoZero and Range, but only Range is Required, so AutoZero is
  // dropped. The structure itself stays as the container of Range. At the top level TriggerSource
  // is dropped in the same way.
  EXPECT_EQ(Names(Named(session["dataComponents"], "Configurable Initial Settings")["dataComponents"]),
            Lines{"Range"});
  EXPECT_EQ(Names(session["virtualNames"]), (Lines{"Input", "Scan"}));
  EXPECT_EQ(Named(session["virtualNames"], "Scan")["virtualRanges"],
            Json::parse(R"([{"name": "Bank", "kind": "VirtualRange", "min": 1, "max": 8,
                             "startingPhysicalIndex": 101}])"));
}

// show WHAT prints what the path names: a collection as a list, an entry as one object.
struct ShowCase {
  // Segments are separated by slashes and alternate between a collection and an entry in it. An
  // entry is picked by name or by position counted from one, as in #1.
  const char* path;
  // For a collection, nullptr skips the check of kinds, which suits an empty list or one of mixed
  // kinds. An entry's kind is compared unconditionally, so it must be given.
  const char* kind;  // of the entry, or of every entry of the collection
  // In the order shown; a path to a single entry has exactly one name here.
  std::vector<std::string> names;
};

TEST_F(StationViewTest, ShowNarrowsToWhatThePathNames) {
  // A published API is addressed by more than its name: Dmm.4.1.COM joins the name, major version
  // 4, minor version 1 and type COM.
  const std::vector<ShowCase> cases = {
      {"HardwareAssets", "HardwareAsset", {"Bench DMM"}},
      {"sessions", nullptr, {}},  // collection names in any letter case; a driver session is not listed twice
      {"driversessions", "DriverSession", {"BenchDmmSession"}},
      {"SoftwareModules/ACME34401/DataComponents", nullptr, {"Configurable Initial Settings", "Timeout", "TriggerSource"}},
      {"SoftwareModules/ACME34401/DataComponents/Configurable Initial Settings/DataComponents", nullptr,
       {"AutoZero", "Range"}},
      {"PublishedAPIs/Dmm.4.1.COM", "PublishedAPI", {"Dmm"}},
      {"SoftwareModules/ACME34401/DataComponents/Configurable Initial Settings/DataComponents/Range", "Real", {"Range"}},
      {"SoftwareModules/#1/PhysicalNames/Front/PhysicalNames/Sense", "PhysicalName", {"Sense"}},
      {"DriverSessions/BenchDmmSession/VirtualNames/Scan/VirtualRanges/#1", "VirtualRange", {"Bank"}},
      {"LogicalNames/DMM1", "LogicalName", {"DMM1"}},
  };
  for (const ShowCase& c : cases) {
    // All cases share the same assertions, so the path is added to each failure to tell which case
    // it came from.
    SCOPED_TRACE(c.path);
    const Json shown = ParsedOutput(Succeed({"show", c.path, "--json"}));
    // The shape of the output picks the branch: an array is checked as a collection, anything else
    // as one entry.
    if (shown.is_array()) {
      EXPECT_EQ(Names(shown), c.names);
      if (c.kind) {
        for (const Json& entry : shown) EXPECT_EQ(entry["kind"], c.kind);
      }
    } else {
      // The single name is wrapped in a one-element list so that it can be compared with the same
      // names field.
      EXPECT_EQ(Lines{shown.value("name", "")}, c.names);
      EXPECT_EQ(shown["kind"], c.kind);
    }
  }
  // The text form of one entry starts with its own properties, not with the store's.
  const std::string text = Succeed({"show", "HardwareAssets/Bench DMM"}).out;
  // Equality instead of a search proves that nothing precedes or follows these lines, and that the
  // properties start at the left margin.
  EXPECT_EQ(text,
            "name: Bench DMM\nkind: HardwareAsset\ndescription: Bench multimeter\n"
            "ioResourceDescriptor: GPIB0::22::INSTR\ndataComponents (empty)\n");
}

TEST_F(StationViewTest, ResolveGivesWhatADriverLoaderNeeds) {
  const Json answer = ParsedOutput(Succeed({"resolve", "DMM1", "--json"}));
  // The mapping is worked out from the virtual range: 1 to 8 covers eight channels, and starting
  // at physical index 101 the last is 101 + (8 - 1) = 108, inside the physical Bank of 101 to 120.
  // Input has no ranges and so an empty list. modulePath equals modulePath64 here.
  const Json expected = Json::parse(R"({
    "name": "DMM1",
    "resolvedThrough": "logical name",
    "session": "BenchDmmSession",
    "kind": "DriverSession",
    "softwareModule": {
      "name": "ACME34401",
      "modulePath": "/opt/acme/lib/libacme34401.so",
      "modulePath32": "/opt/acme/lib32/libacme34401.so",
      "modulePath64": "/opt/acme/lib/libacme34401.so",
      "progId": "ACME34401.ACME34401.1",
      "prefix": "acme34401",
      "assemblyQualifiedClassName": ""
    },
    "hardwareAsset": {"name": "Bench DMM", "ioResourceDescriptor": "GPIB0::22::INSTR"},
    "settings": [
      {"name": "Configurable Initial Settings", "kind": "Structure", "usedInSession": "None",
       "dataComponents": [{"name": "Range", "kind": "Real", "usedInSession": "Required", "value": 10.0, "units": "V"}]},
      {"name": "Timeout", "kind": "Integer", "usedInSession": "Required", "value": 2000, "units": "ms"}
    ],
    "virtualNames": [
      {"name": "Input", "mapTo": "Front", "virtualRanges": []},
      {"name": "Scan", "mapTo": "Channel", "virtualRanges": [
        {"name": "Bank", "min": 1, "max": 8, "startingPhysicalIndex": 101,
         "mapping": {"virtual": {"name": "Scan", "first": 1, "last": 8},
                     "physical": {"name": "Channel", "first": 101, "last": 108}, "problem": null}}]}
    ],
    "driverOptions": {"driverSetup": "Model=34401A", "cache": true, "interchangeCheck": false,
                      "queryInstrStatus": false, "rangeCheck": true, "recordCoercions": false, "simulate": true}
  })");
  // The answer is compared whole, so a key added to resolve's output must be added to the expected
  // JSON too.
  EXPECT_EQ(answer, expected) << answer.dump(2);

  // The session's own name resolves too, and says so.
  const Json direct = ParsedOutput(Succeed({"resolve", "BenchDmmSession", "--json"}));
  // Only the way the name was found differs from the lookup through DMM1; the session reached is
  // the same.
  EXPECT_EQ(direct["resolvedThrough"], "session name");
  EXPECT_EQ(direct["session"], "BenchDmmSession");

  // The text form is sampled by a few lines, the leading blanks in each being part of what is
  // searched for. The mapping line condenses the JSON's first and last values into one range on
  // each side.
  const std::string text = Succeed({"resolve", "DMM1"}).out;
  for (const char* line : {"resolvedThrough: logical name\n", "  progId: ACME34401.ACME34401.1\n",
                           "  ioResourceDescriptor: GPIB0::22::INSTR\n",
                           "        mapping: Scan1..8 -> Channel101..108\n", "  simulate: true\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
}

TEST_F(StationViewTest, TheStationIsAValidStore) {
  // The store is named by its path, and the whole output is compared, so any further line on
  // stdout would fail the test.
  EXPECT_EQ(Succeed({"validate", Master().string()}).out, "valid\n");
}

}  // namespace
}  // namespace cli_testing
