// export and import: the whole store as JSON and back, exactly, into a new file or in place of
// a store, through the store's own interfaces.
#include "tools/station_fixture.h"
#include "tools/stored_text.h"

#include <regex>

namespace cli_testing {
namespace {

class TransferTest : public StationTest {
 protected:
  fs::path NewStore() const { return Folder() / "new.xml"; }
  fs::path Exported() const { return Folder() / "export.json"; }

  // Exports the master, imports that into a new file and in place of the master; each store
  // exports the same, and the replaced master's file is the same byte for byte.
  void ExpectRoundTrip() {
    // Saved once through the library here, so that the file is as the library writes it.
    Succeed({"set", "LogicalNames/DMM1", "Description", "The bench meter"});
    const std::string before = ReadAll(Master());
    Succeed({"export", "--output", Exported().string()});
    const std::string exported = ReadAll(Exported());
    EXPECT_EQ(Succeed({"export"}).out, exported) << "--output and stdout differ";

    EXPECT_EQ(Succeed({"import", Exported().string(), "--store", NewStore().string()}).out.rfind("imported ", 0), 0u);
    EXPECT_EQ(Succeed({"export", "--store", NewStore().string()}).out, exported);
    // A valid store, with what check warns of in the original and nothing else.
    const std::string warnings = Succeed({"check", Master().string()}).out;
    EXPECT_EQ(Succeed({"check", NewStore().string()}).out,
              std::regex_replace(warnings, std::regex(Master().string()), NewStore().string()));
    Succeed({"validate", NewStore().string()});

    Succeed({"import", Exported().string(), "--replace", "--quiet"});
    EXPECT_EQ(Succeed({"export"}).out, exported);
    EXPECT_EQ(ReadAll(Master()), before);
  }
};

TEST_F(TransferTest, TheStationRoundTrips) {
  ExpectRoundTrip();
  const Json exported = Json::parse(ReadAll(Exported()));
  EXPECT_FALSE(exported.contains("file")) << "where a store was read from is no part of it";
  EXPECT_EQ(exported["driverSessions"][0]["name"], "BenchDmmSession");
}

// Every kind of object, plain and driver sessions side by side, and names the tool itself would
// refuse (they come from a store file written elsewhere).
TEST_F(TransferTest, EveryKindAndOddNamesRoundTrip) {
  const std::vector<std::vector<std::string>> adds = {
      {"add", "api", "Scope", "MajorVersion=1", "MinorVersion=2", "Type=COM"},
      {"add", "module", "Other", "ProgID=Other.Driver.1", "Description=two  blanks  "},
      {"add", "api", "Scope", "MajorVersion=1", "MinorVersion=2", "Type=COM", "--in", "SoftwareModules/Other"},
      {"add", "asset", "Scope1", "IOResourceDescriptor=TCPIP::10.0.0.9::INSTR"},
      {"add", "session", "Plain", "SoftwareModule=ACME34401", "HardwareAsset=Scope1"},
      {"add", "driver-session", "Driven", "SoftwareModule=Other", "RangeCheck=false", "Cache=false"},
      {"add", "logical-name", "Meter", "Session=Plain"},
      {"add", "logical-name", "Loose"},
      {"add", "boolean", "Autorange", "Value=true", "ReadOnly=true", "--in", "SoftwareModules/ACME34401"},
      {"add", "integer", "Retries", "Value=-3", "HelpContextID=7", "--in", "Sessions/Plain"},
      {"add", "real", "Gain", "Value=0.1", "Units=dB", "--in", "SoftwareModules/Other"},
      {"add", "real", "Tiny", "Value=1e-300", "--in", "Sessions/Plain"},
      {"add", "string", "Label", "Value=  spaced  ", "--in", "HardwareAssets/Scope1"},
      {"add", "api-reference", "R", "PublishedAPI=Scope", "UsedInSession=Required", "--in", "SoftwareModules/Other"},
      {"add", "structure", "Trigger", "--member", R"({"Kind": "String", "Name": "Source", "Value": "Bus"})",
       "--member", R"({"Kind": "Structure", "Name": "Inner", "DataComponents": [{"Kind": "Integer", "Name": "N"}]})",
       "--in", "Sessions/Plain"},
      {"add", "physical-name", "Slot", "RCName=Slot", "--in", "SoftwareModules/Other"},
      {"add", "physical-name", "Sub", "RCName=sub", "--in", "SoftwareModules/Other/PhysicalNames/Slot"},
      {"add", "physical-range", "Low", "Min=1", "Max=4", "--in", "SoftwareModules/Other/PhysicalNames/Slot"},
      {"add", "virtual-name", "Probe", "MapTo=Slot", "--in", "DriverSessions/Driven"},
      {"add", "virtual-range", "First", "Min=1", "Max=2", "StartingPhysicalIndex=1", "--in",
       "DriverSessions/Driven/VirtualNames/Probe"},
      {"add", "asset", "odd-1"},
      {"add", "asset", "odd-2"},
      {"add", "asset", "odd-3"},
      {"add", "string", "odd-4", "--in", "HardwareAssets/Scope1"},
  };
  for (const auto& args : adds) Succeed(args);
  std::string store = ReadAll(Master());
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"odd-1", "trailing "}, {"odd-2", "line\nbreak"}, {"odd-3", "tab\there \"quoted\""}, {"odd-4", " lead"}}) {
    const std::string renamed = Renamed(store, from, to);
    ASSERT_NE(renamed, store) << from;
    store = renamed;
  }
  WriteAll(Master(), store);
  ExpectRoundTrip();
  const Json exported = Json::parse(ReadAll(Exported()));
  EXPECT_EQ(exported["sessions"].size(), 1u);
  EXPECT_EQ(exported["driverSessions"].size(), 2u);
}

// Nothing is written when the import cannot be taken whole.
TEST_F(TransferTest, ImportRefusesWhatItCannotTakeAndLeavesTheStore) {
  Succeed({"export", "--output", Exported().string()});
  Json exported = Json::parse(ReadAll(Exported()));
  exported["logicalNames"][0]["session"] = "Nowhere";
  WriteAll(Folder() / "dangling.json", exported.dump());
  exported = Json::parse(ReadAll(Exported()));
  exported["hardwareAssets"][0]["colour"] = "red";
  WriteAll(Folder() / "unknown.json", exported.dump());
  exported = Json::parse(ReadAll(Exported()));
  exported["driverSessions"][0]["simulate"] = "perhaps";
  WriteAll(Folder() / "mistyped.json", exported.dump());
  WriteAll(Folder() / "broken.json", "{\"publishedApis\": [");
  WriteAll(Folder() / "misnamed.json", R"({"softwareModule": []})");

  const std::string before = ReadAll(Master());
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;  // its start
  } cases[] = {
      {{"import", Exported().string()}, 2, "corvane: " + Master().string() + " is not empty: --replace replaces"},
      {{"import", (Folder() / "broken.json").string(), "--replace"}, 2,
       "corvane: " + (Folder() / "broken.json").string() + " is not JSON\n"},
      {{"import", (Folder() / "unknown.json").string(), "--replace"}, 2,
       "corvane: the JSON does not describe a store: hardwareAssets/#1 has \"colour\", which a HardwareAsset does "
       "not have\n"},
      {{"import", (Folder() / "mistyped.json").string(), "--replace"}, 2, "corvane: \"perhaps\" is not true or false"},
      {{"import", (Folder() / "misnamed.json").string(), "--replace"}, 2,
       "corvane: the JSON does not describe a store: the whole has \"softwareModule\", which a store does not "
       "have\n"},
      // The store's own refusal, in its words.
      {{"import", (Folder() / "dangling.json").string(), "--replace"}, 1,
       "corvane: nothing named \"Nowhere\" in Sessions:\n"},
      {{"import", (Folder() / "missing.json").string(), "--replace"}, 2,
       "corvane: cannot read " + (Folder() / "missing.json").string() + "\n"},
  };
  for (const auto& c : cases) {
    const CliResult result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << Describe(c.args, result);
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << Describe(c.args, result);
    EXPECT_EQ(ReadAll(Master()), before) << Describe(c.args, result);
  }
  // A new store that could not be built is not left behind.
  EXPECT_EQ(Run({"import", (Folder() / "dangling.json").string(), "--store", NewStore().string()}).status, 1);
  EXPECT_FALSE(fs::exists(NewStore()));
}

TEST_F(TransferTest, ImportIntoAnEmptyStoreNeedsNoReplace) {
  Succeed({"export", "--output", Exported().string()});
  const fs::path empty = Folder() / "empty.xml";
  WriteAll(Folder() / "nothing.json", "{}");
  Succeed({"import", (Folder() / "nothing.json").string(), "--store", empty.string()});
  EXPECT_EQ(Succeed({"import", Exported().string(), "--store", empty.string()}).out,
            "imported 5 entries into " + empty.string() + "\n");
  EXPECT_EQ(Succeed({"export", "--store", empty.string()}).out, Succeed({"export"}).out);
}

}  // namespace
}  // namespace cli_testing
