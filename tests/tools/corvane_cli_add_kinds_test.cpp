// Every kind of object can be added from the command line alone, its properties (references
// among them) given as PROPERTY=VALUE: the store takes some kinds only with their references set.
#include "tools/station_fixture.h"

namespace cli_testing {
namespace {

// Drives the tool through a chain of additions to one master store, each in a child process of its
// own, so the file is all that carries state from one step to the next. Each table row gives two
// runs: an add whose printed line is compared, then a show that reads one property back as JSON.
// Later rows build on objects that earlier rows added. Once the table is done, the finished file
// is validated and a logical name made along the way is resolved through it.
class AddKindsTest : public StationTest {};

// Names the rows use but do not add, such as ACME34401, Bench DMM and BenchDmmSession, must
// already be in the store when the loop starts.
TEST_F(AddKindsTest, EveryKindIsAddedWithItsProperties) {
  // Row order matters: Plain comes before Meter, which refers to it, and Slot before its range Low
  // and before Probe, which maps to it. Without --in an object goes into a top-level collection;
  // with it, the kind picks the collection under the named owner, so a boolean in
  // SoftwareModules/ACME34401 lands in that module's DataComponents. The path may hold more than
  // the name given: Scope with version 1, 2 and type COM shows as Scope.1.2.COM. A reference may
  // also read back longer than it was typed: R is given Dmm and shows Dmm.4.1.COM.
  const struct {
    std::vector<std::string> args;
    std::string says;
    std::string path;      // where it then shows
    std::string property;  // one property it was given, as show --json names it
    Json value;
  } cases[] = {
      {{"add", "api", "Scope", "MajorVersion=1", "MinorVersion=2", "Type=COM"},
       "added PublishedAPI Scope in PublishedAPIs\n", "PublishedAPIs/Scope.1.2.COM", "minorVersion", 2},
      {{"add", "module", "Other", "ProgID=Other.Driver.1"}, "added SoftwareModule Other in SoftwareModules\n",
       "SoftwareModules/Other", "progId", "Other.Driver.1"},
      {{"add", "asset", "Scope1", "IOResourceDescriptor=TCPIP::10.0.0.9::INSTR"},
       "added HardwareAsset Scope1 in HardwareAssets\n", "HardwareAssets/Scope1", "ioResourceDescriptor",
       "TCPIP::10.0.0.9::INSTR"},
      {{"add", "session", "Plain", "SoftwareModule=ACME34401", "HardwareAsset=Bench DMM"},
       "added Session Plain in Sessions\n", "Sessions/Plain", "hardwareAsset", "Bench DMM"},
      {{"add", "driver-session", "Driven", "SoftwareModule=ACME34401", "RangeCheck=true"},
       "added DriverSession Driven in DriverSessions\n", "DriverSessions/Driven", "softwareModule", "ACME34401"},
      {{"add", "logical-name", "Meter", "Session=Plain"}, "added LogicalName Meter in LogicalNames\n",
       "LogicalNames/Meter", "session", "Plain"},
      {{"add", "boolean", "Autorange", "Value=true", "UsedInSession=Optional", "--in", "SoftwareModules/ACME34401"},
       "added Boolean Autorange in SoftwareModules/ACME34401/DataComponents\n",
       "SoftwareModules/ACME34401/DataComponents/Autorange", "value", true},
      {{"add", "integer", "Retries", "Value=3", "--in", "Sessions/Plain"},
       "added Integer Retries in Sessions/Plain/DataComponents\n", "Sessions/Plain/DataComponents/Retries", "value",
       3},
      {{"add", "real", "Gain", "Value=1.5", "Units=dB", "--in", "SoftwareModules/ACME34401"},
       "added Real Gain in SoftwareModules/ACME34401/DataComponents\n",
       "SoftwareModules/ACME34401/DataComponents/Gain", "value", 1.5},
      {{"add", "string", "Label", "Value=Bench", "--in", "HardwareAssets/Bench DMM"},
       "added String Label in HardwareAssets/Bench DMM/DataComponents\n",
       "HardwareAssets/Bench DMM/DataComponents/Label", "value", "Bench"},
      {{"add", "api-reference", "R", "PublishedAPI=Dmm", "UsedInSession=Required", "--in",
        "SoftwareModules/ACME34401"},
       "added APIReference R in SoftwareModules/ACME34401/DataComponents\n",
       "SoftwareModules/ACME34401/DataComponents/R", "publishedApi", "Dmm.4.1.COM"},
      {{"add", "api-reference", "Uses", "PublishedAPI=Dmm.4.1.COM", "--in", "DriverSessions/BenchDmmSession"},
       "added APIReference Uses in DriverSessions/BenchDmmSession/DataComponents\n",
       "DriverSessions/BenchDmmSession/DataComponents/Uses", "publishedApi", "Dmm.4.1.COM"},
      {{"add", "structure", "Trigger", "Description=When to measure", "--member",
        R"({"Kind": "String", "Name": "Source", "Value": "Bus"})", "--in", "Sessions/Plain"},
       "added Structure Trigger in Sessions/Plain/DataComponents\n", "Sessions/Plain/DataComponents/Trigger",
       "description", "When to measure"},
      {{"add", "physical-name", "Slot", "RCName=Slot", "--in", "SoftwareModules/ACME34401"},
       "added PhysicalName Slot in SoftwareModules/ACME34401/PhysicalNames\n",
       "SoftwareModules/ACME34401/PhysicalNames/Slot", "rcName", "Slot"},
      {{"add", "physical-range", "Low", "Min=1", "Max=4", "--in", "SoftwareModules/ACME34401/PhysicalNames/Slot"},
       "added PhysicalRange Low in SoftwareModules/ACME34401/PhysicalNames/Slot/PhysicalRanges\n",
       "SoftwareModules/ACME34401/PhysicalNames/Slot/PhysicalRanges/Low", "max", 4},
      {{"add", "virtual-name", "Probe", "MapTo=Slot", "--in", "Sessions/Plain"},
       "added VirtualName Probe in Sessions/Plain/VirtualNames\n", "Sessions/Plain/VirtualNames/Probe", "mapTo",
       "Slot"},
      {{"add", "virtual-range", "First", "Min=1", "Max=2", "StartingPhysicalIndex=1", "--in",
        "Sessions/Plain/VirtualNames/Probe"},
       "added VirtualRange First in Sessions/Plain/VirtualNames/Probe/VirtualRanges\n",
       "Sessions/Plain/VirtualNames/Probe/VirtualRanges/First", "startingPhysicalIndex", 1},
  };
  // A mismatch does not stop the loop, so one failed add can also fail the later rows that need
  // its object; look at the first failure.
  for (const auto& c : cases) {
    // The whole of stdout must match, final newline included, and Succeed also requires exit
    // status 0 and an empty stderr.
    EXPECT_EQ(Succeed(c.args).out, c.says);
    // JSON types count here: Retries must show the number 3, not the text "3". A property missing
    // from the object reads as null and fails the comparison.
    EXPECT_EQ(ParsedOutput(Succeed({"show", "--json", c.path}))[c.property], c.value) << c.path;
  }
  // The file reads back whole; the settings added to the module after its sessions were bound are
  // rightly warned of, so only the verdict line is asserted.
  const std::string verdict = Succeed({"validate", Master().string()}).out;
  // The count is exact, so a new row that brings another warning changes this text too.
  EXPECT_TRUE(verdict.ends_with("valid, with 4 warnings\n")) << verdict;
  // What was added is in the file, not only in the run that added it.
  EXPECT_EQ(Succeed({"resolve", "Meter", "--json"}).status, 0);
}

}  // namespace
}  // namespace cli_testing
