// --dry-run on every edit: the same line the edit prints, a line saying nothing was written, and
// the file left byte for byte as it was; a refusal stays a refusal.
#include "tools/station_fixture.h"

namespace cli_testing {
namespace {

class DryRunTest : public StationTest {};

struct EditCase {
  std::vector<std::string> args;
  std::string says;  // what the edit itself prints
};

const EditCase kEdits[] = {
    {{"add", "asset", "Scope", "IOResourceDescriptor=TCPIP::10.0.0.9::INSTR"},
     "added HardwareAsset Scope in HardwareAssets\n"},
    {{"add", "structure", "Trigger", "--member",
      R"({"Kind": "String", "Name": "Source", "Value": "Bus"})", "--in",
      "DriverSessions/BenchDmmSession"},
     "added Structure Trigger in DriverSessions/BenchDmmSession/DataComponents\n"},
    {{"set", "DriverSessions/BenchDmmSession", "Description", "new"},
     "set Description of DriverSessions/BenchDmmSession to \"new\"\n"},
    {{"remove", "LogicalNames/DMM1"}, "removed LogicalNames/DMM1\n"},
    {{"bind", "BenchDmmSession", "--module", ""},
     "unbound the software module of BenchDmmSession\n"},
    {{"bind", "BenchDmmSession", "--asset", "", "--module", "ACME34401"},
     "bound BenchDmmSession to the software module ACME34401\nunbound the hardware asset of "
     "BenchDmmSession\n"},
};

std::vector<std::string> With(std::vector<std::string> args, const std::string& option) {
  args.push_back(option);
  return args;
}

TEST_F(DryRunTest, EveryEditShowsItsChangeAndWritesNothing) {
  const std::string before = ReadAll(Master());
  for (const EditCase& c : kEdits) {
    EXPECT_EQ(Succeed(With(c.args, "--dry-run")).out,
              c.says + "dry run: nothing was written to " + Master().string() + "\n");
    ASSERT_EQ(ReadAll(Master()), before) << c.args.front();
    EXPECT_EQ(Succeed(With(With(c.args, "--dry-run"), "--quiet")).out, "");
    ASSERT_EQ(ReadAll(Master()), before) << c.args.front();
  }
  // The same edits for real print the same lines and do change the file.
  for (const EditCase& c : kEdits) {
    const std::string earlier = ReadAll(Master());
    EXPECT_EQ(Succeed(c.args).out, c.says);
    EXPECT_NE(ReadAll(Master()), earlier) << c.args.front();
  }
}

TEST_F(DryRunTest, ARefusedEditIsRefusedAlike) {
  const std::string before = ReadAll(Master());
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"add", "asset", "Bench DMM"}, 1},
      {{"set", "DriverSessions/BenchDmmSession", "Cache", "maybe"}, 2},
      {{"remove", "LogicalNames/Nobody"}, 1},
      {{"bind", "DMM1", "--module", "ACME34401"}, 1},
  };
  for (const auto& c : cases) {
    const CliResult real = Run(c.args);
    const CliResult dry = Run(With(c.args, "--dry-run"));
    EXPECT_EQ(real.status, c.status) << Describe(c.args, real);
    EXPECT_EQ(dry.status, c.status) << Describe(c.args, dry);
    EXPECT_EQ(dry.err, real.err);
    EXPECT_EQ(dry.out, "");
    ASSERT_EQ(ReadAll(Master()), before);
  }
}

// init changes the machine's settings and writes the master store: a dry run of it says what the
// real one then says, and leaves no registry file, data folder, schema or store behind.
class InitDryRunTest : public CliTest {};

TEST_F(InitDryRunTest, SaysWhatInitWouldDoAndDoesNothing) {
  const std::vector<std::string> init = {"init", "--data-dir", DataFolder().string()};
  const std::string dry = Succeed(With(init, "--dry-run")).out;
  EXPECT_FALSE(fs::exists(RegistryFile()));
  EXPECT_FALSE(fs::exists(DataFolder()));
  const std::string real = Succeed(init).out;
  EXPECT_EQ(dry, real + "dry run: nothing was written\n");
  ASSERT_TRUE(fs::is_regular_file(Master()));
  // Once set up, a dry run finds everything in place, as init does.
  const std::string registry = ReadAll(RegistryFile());
  const std::string master = ReadAll(Master());
  EXPECT_EQ(Succeed(With(init, "--dry-run")).out, Succeed(init).out + "dry run: nothing was written\n");
  EXPECT_EQ(ReadAll(RegistryFile()), registry);
  EXPECT_EQ(ReadAll(Master()), master);
}

}  // namespace
}  // namespace cli_testing
