// Looking at a station the tool built: show as text and as JSON, show narrowed by a path,
// resolve as a driver loader sees it, and validate.
#include "tools/station_fixture.h"

namespace cli_testing {
namespace {

// The entry of a JSON list with this name.
Json Named(const Json& list, const std::string& name) {
  for (const Json& entry : list)
    if (entry.value("Name", "") == name) return entry;
  ADD_FAILURE() << "nothing named " << name << " in " << list.dump();
  return Json::object();
}

std::vector<std::string> Names(const Json& list) {
  std::vector<std::string> names;
  for (const Json& entry : list) names.push_back(entry.value("Name", ""));
  return names;
}

using Lines = std::vector<std::string>;

class StationViewTest : public StationTest {};

TEST_F(StationViewTest, ShowDrawsTheStationAsATree) {
  const std::string text = Succeed({"show"}).out;
  // Each block must appear as written, indentation included: nesting is what the tree shows.
  const std::vector<std::string> blocks = {
      "File: " + Master().string() + "\n",
      "PublishedAPIs (1)\n  Dmm  [PublishedAPI]\n    MajorVersion: 4\n    MinorVersion: 1\n    Type: COM\n",
      "SoftwareModules (1)\n  ACME34401  [SoftwareModule]\n    Description: Driver for the 34401 digital multimeter\n"
      "    ProgID: ACME34401.ACME34401.1\n",
      "    DataComponents (3)\n      Configurable Initial Settings  [Structure]\n",
      "        DataComponents (2)\n          AutoZero  [Boolean]\n",
      "          Range  [Real]\n",
      "            Value: 10.0\n            Units: V\n",
      "    PhysicalNames (2)\n      Channel  [PhysicalName]\n        RCName: Channel\n        PhysicalRanges (1)\n"
      "          Bank  [PhysicalRange]\n            Min: 101\n            Max: 120\n",
      "      Front  [PhysicalName]\n        RCName: Front\n        PhysicalNames (1)\n          Sense  [PhysicalName]\n",
      "HardwareAssets (1)\n  Bench DMM  [HardwareAsset]\n    Description: Bench multimeter\n"
      "    IOResourceDescriptor: GPIB0::22::INSTR\n",
      "Sessions (1)\n  BenchDmmSession  [DriverSession]\n",
      "    SoftwareModule: ACME34401\n    SoftwareModuleName: ACME34401\n    HardwareAsset: Bench DMM\n"
      "    DriverSetup: Model=34401A\n",
      "      Scan  [VirtualName]\n        MapTo: Channel\n        VirtualRanges (1)\n          Bank  [VirtualRange]\n"
      "            Min: 1\n            Max: 8\n            StartingPhysicalIndex: 101\n",
      "DriverSessions (1)\n  BenchDmmSession  [DriverSession]\n",
      "LogicalNames (1)\n  DMM1  [LogicalName]\n    Description: The bench meter\n    Session: BenchDmmSession\n",
  };
  for (const std::string& block : blocks) EXPECT_NE(text.find(block), std::string::npos) << block << "\nin\n" << text;
}

TEST_F(StationViewTest, ShowJsonHoldsEveryObjectWithReferencesByName) {
  const Json store = ParsedOutput(Succeed({"show", "--json"}));
  EXPECT_EQ(store["File"], Master().string());
  EXPECT_EQ(Names(store["PublishedAPIs"]), Lines{"Dmm"});
  EXPECT_EQ(Names(store["SoftwareModules"]), Lines{"ACME34401"});
  EXPECT_EQ(Names(store["HardwareAssets"]), Lines{"Bench DMM"});
  // A driver session is listed among the sessions too.
  EXPECT_EQ(Names(store["Sessions"]), Lines{"BenchDmmSession"});
  EXPECT_EQ(Names(store["DriverSessions"]), Lines{"BenchDmmSession"});
  EXPECT_EQ(store["LogicalNames"],
            Json::parse(R"([{"Name": "DMM1", "Kind": "LogicalName", "Description": "The bench meter",
                             "Session": "BenchDmmSession"}])"));

  const Json& module = store["SoftwareModules"][0];
  EXPECT_EQ(module["Kind"], "SoftwareModule");
  EXPECT_EQ(module["ModulePath64"], "/opt/acme/lib/libacme34401.so");
  EXPECT_EQ(module["ModulePath32"], "/opt/acme/lib32/libacme34401.so");
  EXPECT_EQ(module["SupportedInstrumentModels"], "34401A, 34410A");
  EXPECT_EQ(Names(module["PublishedAPIs"]), Lines{"Dmm"});
  EXPECT_EQ(Names(module["DataComponents"]), (Lines{"Configurable Initial Settings", "Timeout", "TriggerSource"}));
  const Json structure = Named(module["DataComponents"], "Configurable Initial Settings");
  EXPECT_EQ(structure["Kind"], "Structure");
  EXPECT_EQ(Names(structure["DataComponents"]), (Lines{"AutoZero", "Range"}));
  const Json range = Named(structure["DataComponents"], "Range");
  EXPECT_EQ(range["Kind"], "Real");
  EXPECT_EQ(range["Type"], "Real");
  EXPECT_EQ(range["UsedInSession"], "Required");
  EXPECT_EQ(range["Value"], 10.0);
  EXPECT_EQ(range["Units"], "V");
  EXPECT_EQ(Named(structure["DataComponents"], "AutoZero")["Value"], true);
  const Json timeout = Named(module["DataComponents"], "Timeout");
  EXPECT_EQ(timeout["Value"], 2000);
  EXPECT_EQ(timeout["Units"], "ms");
  EXPECT_EQ(timeout["Description"], "I/O timeout");
  const Json channel = Named(module["PhysicalNames"], "Channel");
  EXPECT_EQ(channel["RCName"], "Channel");
  EXPECT_EQ(channel["PhysicalRanges"],
            Json::parse(R"([{"Name": "Bank", "Kind": "PhysicalRange", "Min": 101, "Max": 120}])"));
  EXPECT_EQ(Names(Named(module["PhysicalNames"], "Front")["PhysicalNames"]), Lines{"Sense"});

  EXPECT_EQ(store["HardwareAssets"][0]["IOResourceDescriptor"], "GPIB0::22::INSTR");
  const Json& session = store["DriverSessions"][0];
  EXPECT_EQ(session, store["Sessions"][0]);
  EXPECT_EQ(session["Kind"], "DriverSession");
  EXPECT_EQ(session["SoftwareModule"], "ACME34401");
  EXPECT_EQ(session["HardwareAsset"], "Bench DMM");
  EXPECT_EQ(session["DriverSetup"], "Model=34401A");
  EXPECT_EQ(session["Simulate"], true);
  // Binding gave the session the driver's required settings, and only those.
  EXPECT_EQ(Names(session["DataComponents"]), (Lines{"Configurable Initial Settings", "Timeout"}));
  EXPECT_EQ(Names(Named(session["DataComponents"], "Configurable Initial Settings")["DataComponents"]),
            Lines{"Range"});
  EXPECT_EQ(Names(session["VirtualNames"]), (Lines{"Input", "Scan"}));
  EXPECT_EQ(Named(session["VirtualNames"], "Scan")["VirtualRanges"],
            Json::parse(R"([{"Name": "Bank", "Kind": "VirtualRange", "Min": 1, "Max": 8,
                             "StartingPhysicalIndex": 101}])"));
}

// show WHAT prints what the path names: a collection as a list, an entry as one object.
struct ShowCase {
  const char* path;
  const char* kind;  // of the entry, or of every entry of the collection
  std::vector<std::string> names;
};

TEST_F(StationViewTest, ShowNarrowsToWhatThePathNames) {
  const std::vector<ShowCase> cases = {
      {"HardwareAssets", "HardwareAsset", {"Bench DMM"}},
      {"sessions", "DriverSession", {"BenchDmmSession"}},  // collection names in any letter case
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
    SCOPED_TRACE(c.path);
    const Json shown = ParsedOutput(Succeed({"show", c.path, "--json"}));
    if (shown.is_array()) {
      EXPECT_EQ(Names(shown), c.names);
      if (c.kind) {
        for (const Json& entry : shown) EXPECT_EQ(entry["Kind"], c.kind);
      }
    } else {
      EXPECT_EQ(Lines{shown.value("Name", "")}, c.names);
      EXPECT_EQ(shown["Kind"], c.kind);
    }
  }
  // The text form of one entry starts with its own properties, not with the store's.
  const std::string text = Succeed({"show", "HardwareAssets/Bench DMM"}).out;
  EXPECT_EQ(text,
            "Name: Bench DMM\nKind: HardwareAsset\nDescription: Bench multimeter\n"
            "IOResourceDescriptor: GPIB0::22::INSTR\n");
}

TEST_F(StationViewTest, ResolveGivesWhatADriverLoaderNeeds) {
  const Json answer = ParsedOutput(Succeed({"resolve", "DMM1", "--json"}));
  const Json expected = Json::parse(R"({
    "Name": "DMM1",
    "Resolved through": "logical name",
    "Session": "BenchDmmSession",
    "Kind": "DriverSession",
    "SoftwareModule": {
      "Name": "ACME34401",
      "ModulePath": "/opt/acme/lib/libacme34401.so",
      "ModulePath32": "/opt/acme/lib32/libacme34401.so",
      "ModulePath64": "/opt/acme/lib/libacme34401.so",
      "ProgID": "ACME34401.ACME34401.1",
      "Prefix": "acme34401",
      "AssemblyQualifiedClassName": ""
    },
    "HardwareAsset": {"Name": "Bench DMM", "IOResourceDescriptor": "GPIB0::22::INSTR"},
    "Settings": [
      {"Name": "Configurable Initial Settings", "Kind": "Structure", "UsedInSession": "None",
       "DataComponents": [{"Name": "Range", "Kind": "Real", "UsedInSession": "Required", "Value": 10.0, "Units": "V"}]},
      {"Name": "Timeout", "Kind": "Integer", "UsedInSession": "Required", "Value": 2000, "Units": "ms"}
    ],
    "VirtualNames": [
      {"Name": "Input", "MapTo": "Front", "VirtualRanges": []},
      {"Name": "Scan", "MapTo": "Channel", "VirtualRanges": [
        {"Name": "Bank", "Min": 1, "Max": 8, "StartingPhysicalIndex": 101, "Maps": "Scan1..8 -> Channel101..108"}]}
    ],
    "DriverOptions": {"DriverSetup": "Model=34401A", "Cache": true, "InterchangeCheck": false,
                      "QueryInstrStatus": false, "RangeCheck": true, "RecordCoercions": false, "Simulate": true}
  })");
  EXPECT_EQ(answer, expected) << answer.dump(2);

  // The session's own name resolves too, and says so.
  const Json direct = ParsedOutput(Succeed({"resolve", "BenchDmmSession", "--json"}));
  EXPECT_EQ(direct["Resolved through"], "session name");
  EXPECT_EQ(direct["Session"], "BenchDmmSession");

  const std::string text = Succeed({"resolve", "DMM1"}).out;
  for (const char* line : {"Resolved through: logical name\n", "  ProgID: ACME34401.ACME34401.1\n",
                           "  IOResourceDescriptor: GPIB0::22::INSTR\n", "        Maps: Scan1..8 -> Channel101..108\n",
                           "  Simulate: true\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
}

TEST_F(StationViewTest, TheStationIsAValidStore) {
  EXPECT_EQ(Succeed({"validate", Master().string()}).out, "valid\n");
}

}  // namespace
}  // namespace cli_testing
