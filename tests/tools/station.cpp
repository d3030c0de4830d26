/*
 * Runs a fixed list of tool commands in a scratch folder and keeps the bytes of the store they
 * leave, so that tests can start from a filled store without running the commands again. Station()
 * calls Build() on first use; Build() puts an init step ahead of StationSteps() and runs them in
 * order, comparing reports as it goes. The first step that goes wrong ends the run and is
 * described in failure, while store stays empty. Callers therefore check failure before they use
 * store.
 */
#include "tools/station.h"

#include <stdlib.h>

#include <filesystem>

#include "tools/cli_fixture.h"

namespace cli_testing {
namespace {

BuiltStation Build() {
  BuiltStation built;
  // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/corvane-station-XXXXXX";
  if (!mkdtemp(pattern)) {
    built.failure = "mkdtemp failed";
    return built;
  }
  const fs::path folder = pattern;
  // The registry file lives in the scratch folder too, so the settings init writes there go away
  // with it.
  const CliRunner runner(folder / "registry.txt");
  // The expected report of init is left empty because its text contains the scratch folder's path,
  // which differs from run to run.
  std::vector<StationStep> steps = {{{"init", "--data-dir", (folder / "data").string()}, ""}};
  steps.insert(steps.end(), StationSteps().begin(), StationSteps().end());
  for (const StationStep& step : steps) {
    const CliResult result = runner.Run(step.args);
    const bool said = step.says.empty() || result.out == step.says;
    // A step passes only with status 0, nothing on stderr and, where a report is given, exactly
    // that report. Later steps build on earlier ones, so the loop stops at the first failure.
    if (result.status != 0 || !result.err.empty() || !said) {
      built.failure = Describe(step.args, result);
      if (!said) built.failure.append("\n  expected stdout: ").append(step.says);
      break;
    }
  }
  if (built.failure.empty()) built.store = ReadAll(folder / "data" / kMasterName);
  std::error_code ignored;
  // The error_code overload keeps a failed cleanup from throwing, so it cannot hide the result of
  // the build.
  fs::remove_all(folder, ignored);
  return built;
}

}  // namespace

// The order matters: an object named by --in has to be in the store before something is added to
// it, and the module and the asset come before the session that refers to them. A changed report
// text in the tool has to be changed here as well.
const std::vector<StationStep>& StationSteps() {
  static const std::vector<StationStep> steps = {
      {{"add", "api", "Dmm", "MajorVersion=4", "MinorVersion=1", "Type=COM"}, "added PublishedAPI Dmm in PublishedAPIs\n"},
      {{"add", "module", "ACME34401", "Description=Driver for the 34401 digital multimeter",
        "ProgID=ACME34401.ACME34401.1", "ModulePath64=/opt/acme/lib/libacme34401.so",
        "ModulePath32=/opt/acme/lib32/libacme34401.so", "Prefix=acme34401", "SupportedInstrumentModels=34401A, 34410A"},
       "added SoftwareModule ACME34401 in SoftwareModules\n"},
      // The driver publishes the store's API, not a copy of it.
      {{"add", "api", "Dmm", "MajorVersion=4", "MinorVersion=1", "Type=COM", "--in", "SoftwareModules/ACME34401"},
       "added PublishedAPI Dmm in SoftwareModules/ACME34401/PublishedAPIs\n"},
      {{"add", "integer", "Timeout", "UsedInSession=Required", "Description=I/O timeout", "Value=2000", "Units=ms",
        "--in", "SoftwareModules/ACME34401"},
       "added Integer Timeout in SoftwareModules/ACME34401/DataComponents\n"},
      {{"add", "string", "TriggerSource", "UsedInSession=Optional", "Value=Immediate", "--in",
        "SoftwareModules/ACME34401"},
       "added String TriggerSource in SoftwareModules/ACME34401/DataComponents\n"},
      {{"add", "structure", "Configurable Initial Settings", "--in", "SoftwareModules/ACME34401", "--member",
        R"({"Kind": "Real", "Name": "Range", "UsedInSession": "Required", "Value": 10, "Units": "V"})", "--member",
        R"({"Kind": "Boolean", "Name": "AutoZero", "UsedInSession": "Optional", "Value": true})"},
       "added Structure Configurable Initial Settings in SoftwareModules/ACME34401/DataComponents\n"},
      {{"add", "physical-name", "Channel", "RCName=Channel", "--in", "SoftwareModules/ACME34401"},
       "added PhysicalName Channel in SoftwareModules/ACME34401/PhysicalNames\n"},
      {{"add", "physical-range", "Bank", "Min=101", "Max=120", "--in", "SoftwareModules/ACME34401/PhysicalNames/Channel"},
       "added PhysicalRange Bank in SoftwareModules/ACME34401/PhysicalNames/Channel/PhysicalRanges\n"},
      {{"add", "physical-name", "Front", "RCName=Front", "--in", "SoftwareModules/ACME34401"},
       "added PhysicalName Front in SoftwareModules/ACME34401/PhysicalNames\n"},
      {{"add", "physical-name", "Sense", "RCName=Sense", "--in", "SoftwareModules/ACME34401/PhysicalNames/Front"},
       "added PhysicalName Sense in SoftwareModules/ACME34401/PhysicalNames/Front/PhysicalNames\n"},
      {{"add", "asset", "Bench DMM", "IOResourceDescriptor=GPIB0::22::INSTR", "Description=Bench multimeter"},
       "added HardwareAsset Bench DMM in HardwareAssets\n"},
      // The instrument through a reference property, the driver through bind.
      {{"add", "driver-session", "BenchDmmSession", "DriverSetup=Model=34401A", "Simulate=true",
        "HardwareAsset=Bench DMM"},
       "added DriverSession BenchDmmSession in DriverSessions\n"},
      {{"bind", "BenchDmmSession", "--module", "ACME34401"}, "bound BenchDmmSession to the software module ACME34401\n"},
      {{"add", "virtual-name", "Input", "MapTo=Front", "--in", "DriverSessions/BenchDmmSession"},
       "added VirtualName Input in DriverSessions/BenchDmmSession/VirtualNames\n"},
      {{"add", "virtual-name", "Scan", "MapTo=Channel", "--in", "DriverSessions/BenchDmmSession"},
       "added VirtualName Scan in DriverSessions/BenchDmmSession/VirtualNames\n"},
      {{"add", "virtual-range", "Bank", "Min=1", "Max=8", "StartingPhysicalIndex=101", "--in",
        "DriverSessions/BenchDmmSession/VirtualNames/Scan"},
       "added VirtualRange Bank in DriverSessions/BenchDmmSession/VirtualNames/Scan/VirtualRanges\n"},
      {{"add", "logical-name", "DMM1", "Session=BenchDmmSession", "Description=The bench meter"},
       "added LogicalName DMM1 in LogicalNames\n"},
  };
  return steps;
}

const BuiltStation& Station() {
  // The static is initialised once, even with several threads calling. A failed build is kept like
  // a good one, so it is not tried again within the same program.
  static const BuiltStation built = Build();
  return built;
}

}  // namespace cli_testing
