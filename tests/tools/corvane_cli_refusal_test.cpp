// What the tool does when the store says no, and when it is given input it cannot use: the exit
// status, the store's own description on stderr, nothing on stdout, and the store file as it was.
#include "tools/station_fixture.h"

namespace cli_testing {
namespace {

// Runs commands that must fail and compares exit status and stderr with literal texts. Three tests
// hand tables of arguments, status and message to ExpectRefused, divided by who says no: status 1
// when the store turns the operation down, status 2 when the command line itself cannot be used. A
// further test clears the cause of one such refusal and repeats the command, so its steps depend
// on their order. The validate test stands apart on the plain CliTest fixture, because it writes
// its own unusable files and does not need the station's objects.
class StationRefusalTest : public StationTest {};

// An expected text has two layers: the tool's line, which says what was attempted and ends in a
// colon, then the store's message, headed by the component that raised it. The blank before the
// newline in most store messages is part of the comparison, so trimming these literals breaks the
// test.
TEST_F(StationRefusalTest, StoreRefusalsCarryTheStoresDescription) {
  // Both dmm1 and Nope fail to resolve, but only dmm1 differs from an existing name by case alone
  // and gets a hint. Setting HardwareAsset to Nope fails while the referenced asset is looked up,
  // so the message is about get_Item in HardwareAssets and not about setting a property.
  ExpectRefused({
      // Names are looked up exactly as the store keys them: case matters.
      {{"resolve", "Nope"},
       1,
       "corvane: \"Nope\" does not resolve:\nCorvane.ZelConfigStore.1: GetSession failed.  The specified name or "
       "logical name Nope can not be resolved to a Session. \n"},
      {{"resolve", "dmm1"},
       1,
       "corvane: \"dmm1\" does not resolve:\nCorvane.ZelConfigStore.1: GetSession failed.  The specified name or "
       "logical name dmm1 can not be resolved to a Session. \ndid you mean \"DMM1\"?\n"},
      {{"add", "asset", "Bench DMM"},
       1,
       "corvane: adding HardwareAsset Bench DMM in HardwareAssets refused:\nCorvane.ZelHardwareAssetCollection.1: Add "
       "failed.  Bench DMM already exists in the collection or it has already been owned by another collection. \n"},
      // Sessions and driver sessions share their names.
      {{"add", "session", "BenchDmmSession"},
       1,
       "corvane: adding Session BenchDmmSession in Sessions refused:\nCorvane.ZelSessionCollection.1: Add failed.  "
       "BenchDmmSession already exists in the collection or it has already been owned by another collection. \n"},
      {{"remove", "HardwareAssets/Bench DMM"},
       1,
       "corvane: removing HardwareAssets/Bench DMM refused:\nCorvane.ZelHardwareAssetCollection.1: Remove failed.  "
       "The element can not be removed from the global collection when it is referenced in the local collections. \n"},
      {{"remove", "PublishedAPIs/Dmm.4.1.COM"},
       1,
       "corvane: removing PublishedAPIs/Dmm.4.1.COM refused:\nCorvane.ZelPublishedAPICollection.1: Remove failed.  "
       "The element can not be removed from the global collection when it is referenced in the local collections. \n"},
      // ModulePath is read-only in a 64-bit process; the store's refusal has no message of its own.
      {{"set", "SoftwareModules/ACME34401", "ModulePath", "/opt/other.so"},
       1,
       "corvane: setting ModulePath refused:\nCorvane.ZelSoftwareModule.1: put_ModulePath failed.  Unexpected error.\n"},
      {{"show", "SoftwareModules/Nope"},
       1,
       "corvane: nothing named \"Nope\" in SoftwareModules:\nCorvane.ZelSoftwareModuleCollection.1: get_Item failed.  "
       "Nope does not exist in the collection. \n"},
      {{"set", "DriverSessions/BenchDmmSession", "HardwareAsset", "Nope"},
       1,
       "corvane: nothing named \"Nope\" in HardwareAssets:\nCorvane.ZelHardwareAssetCollection.1: get_Item failed.  "
       "Nope does not exist in the collection. \n"},
      {{"add", "physical-name", "Bare", "--in", "SoftwareModules/ACME34401"},
       1,
       "corvane: adding PhysicalName Bare in SoftwareModules/ACME34401/PhysicalNames refused:\n"
       "Corvane.ZelPhysicalNameCollection.1: Add failed.  Invalid argument. The RCName property of a PhysicalName "
       "can not be empty. \n"},
  });
}

// Asking for what the object model does not have is a fault of the command line.
TEST_F(StationRefusalTest, WhatTheObjectModelDoesNotOfferIsRefused) {
  // SoftwareModuleName and Type are properties that show prints, yet neither can be set, so they
  // are answered like unknown names. The message lists every settable property in order, so a new
  // settable property on a driver session or an integer changes these rows too.
  ExpectRefused({
      {{"show", "SoftwareModules/ACME34401/DataComponents/Timeout/Members"},
       2,
       "corvane: an Integer holds no collections; \"Members\" is none of them\n"},
      {{"set", "Sessions/BenchDmmSession", "SoftwareModuleName", "Other"},
       2,
       "corvane: a DriverSession has no property SoftwareModuleName that can be set; it has Name, Description, "
       "SoftwareModule, HardwareAsset, DriverSetup, Cache, InterchangeCheck, QueryInstrStatus, RangeCheck, "
       "RecordCoercions, Simulate\ndid you mean \"SoftwareModule\"?\n"},
      {{"set", "SoftwareModules/ACME34401/DataComponents/Timeout", "Type", "Real"},
       2,
       "corvane: an Integer has no property Type that can be set; it has Name, UsedInSession, Description, ReadOnly, "
       "HelpContextID, HelpFilePath, SoftwareModuleKey, Value, Units\n"},
      {{"set", "HardwareAssets", "Description", "x"},
       2,
       "corvane: HardwareAssets names a collection; set a property of one entry\n"},
  });
}

TEST_F(StationRefusalTest, UnusableValuesAndPathsAreUsageErrors) {
  // The numbers probe the edges of parsing: 2147483648 is one more than a signed 32-bit value
  // holds, 12abc starts with usable digits, and +-5 carries two signs. Text that is not JSON is
  // echoed as typed, while a parsed member without a Kind is printed back compactly, without the
  // blank after its colon. Positions count from 1, which makes #0 invalid. The last path ends in a
  // single backslash, an escape with nothing after it.
  ExpectRefused({
      {{"set", "DriverSessions/BenchDmmSession", "Cache", "maybe"}, 2, "corvane: \"maybe\" is not true or false (Cache)\n"},
      {{"set", "SoftwareModules/ACME34401/DataComponents/Timeout", "Value", "12abc"},
       2,
       "corvane: \"12abc\" is not a whole number from -2147483648 to 2147483647 (Value)\n"},
      {{"set", "SoftwareModules/ACME34401/DataComponents/Timeout", "Value", "2147483648"},
       2,
       "corvane: \"2147483648\" is not a whole number from -2147483648 to 2147483647 (Value)\n"},
      {{"set", "SoftwareModules/ACME34401/DataComponents/Timeout", "Value", "+-5"},
       2,
       "corvane: \"+-5\" is not a whole number from -2147483648 to 2147483647 (Value)\n"},
      {{"set", "SoftwareModules/ACME34401/DataComponents/Configurable Initial Settings/DataComponents/Range", "Value",
        "+-1.5"},
       2,
       "corvane: \"+-1.5\" is not a finite number (Value)\n"},
      {{"add", "structure", "Extra", "--in", "SoftwareModules/ACME34401", "--member", "{not json"},
       2,
       "corvane: --member {not json is not JSON\n"},
      {{"add", "structure", "Extra", "--in", "SoftwareModules/ACME34401", "--member", R"({"Name": "NoKind"})"},
       2,
       "corvane: a member is a JSON object with a \"Kind\" and a \"Name\": {\"Name\":\"NoKind\"}\n"},
      {{"add", "virtual-name", "V", "MapTo=X"}, 2, "corvane: a virtual-name goes inside another object: name it with --in PATH\n"},
      {{"show", "SoftwareModules//DataComponents"}, 2, "corvane: the path \"SoftwareModules//DataComponents\" has an empty segment\n"},
      {{"show", "SoftwareModules/#0"}, 2, "corvane: \"#0\" is not a position (#1, #2, ...); write \\# for a name\n"},
      {{"remove", "HardwareAssets/Bench DMM\\"}, 2, "corvane: the path \"HardwareAssets/Bench DMM\\\" ends in \\\n"},
  });
}

// After a refusal the store still works, and the refusal lifts once its cause is gone.
TEST_F(StationRefusalTest, AssetCanBeRemovedOnceNoSessionUsesIt) {
  // An empty asset name clears the session's reference. This has to come before the removal, which
  // the store refuses while the session still refers to the asset.
  Succeed({"bind", "BenchDmmSession", "--asset", ""});
  EXPECT_EQ(Succeed({"remove", "HardwareAssets/Bench DMM"}).out, "removed HardwareAssets/Bench DMM\n");
  // Bench DMM was the only asset, so the collection is now an empty array.
  EXPECT_EQ(ParsedOutput(Succeed({"show", "HardwareAssets", "--json"})), Json::array());
  // The cleared reference must read as null; an empty string kept from the command line would fail
  // here.
  EXPECT_EQ(ParsedOutput(Succeed({"show", "DriverSessions/BenchDmmSession", "--json"}))["hardwareAsset"], nullptr);
  // Still a store, though a session without an instrument is worth a word.
  EXPECT_EQ(Succeed({"validate", Master().string()}).out,
            Master().string() + ":123: warning: the session \"BenchDmmSession\" refers to no hardware asset: bind one "
                                "with \"corvane bind BenchDmmSession --asset ASSET\"\nvalid, with 1 warning\n");
}

// validate reports why a file is no store, with the line the reason is about.
class ValidateTest : public CliTest {};

TEST_F(ValidateTest, FilesThatAreNoStoreAreRefusedWithTheirLine) {
  Init();
  const struct {
    const char* name;
    const char* text;
    const char* reason;
  } cases[] = {
      {"prose.xml", "this is not a store\n", ": line 1, column 1: Start tag expected, '<' not found"},
      {"wrong.xml", "<?xml version=\"1.0\"?>\n<Wrong/>\n",
       ": line 2: Element 'Wrong': No matching global declaration available for the validation root."},
  };
  for (const auto& c : cases) {
    const fs::path file = Folder() / c.name;
    WriteAll(file, c.text);
    const CliResult result = Run({"validate", file.string()});
    EXPECT_EQ(result.status, 1) << Describe({"validate", file.string()}, result);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "corvane: " + file.string() + c.reason + "\n");
    // validate only reads: even a file it rejects must keep its exact bytes.
    EXPECT_EQ(ReadAll(file), c.text);
  }
}

}  // namespace
}  // namespace cli_testing
