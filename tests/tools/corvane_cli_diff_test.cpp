// diff compares two stores through the object model: what was added, removed or changed, one a
// line in the tool's paths, and the exit status says whether they differ.
#include <algorithm>

#include "tools/station_fixture.h"

namespace cli_testing {
namespace {

class DiffTest : public StationTest {
 protected:
  // The station as it was before a test's edits: the left side of the comparisons and the text
  // from which the master is restored.
  fs::path Before() const { return Folder() / "before.xml"; }
  void SetUp() override {
    // The station has to exist before it can be copied, so the base class goes first. Without
    // options, copy_file fails if the target is already there.
    StationTest::SetUp();
    fs::copy_file(Master(), Before());
  }
};

TEST_F(DiffTest, TellsEachAddedRemovedAndChangedEntry) {
  // The expected lines follow the order of the store, not of the edits: Simulate is set before
  // Timeout, yet the module's line comes first because SoftwareModules precedes DriverSessions.
  // Strings are shown in quotes, numbers and booleans without.
  const struct {
    std::vector<std::vector<std::string>> edits;
    std::string says;
  } cases[] = {
      {{{"set", "DriverSessions/BenchDmmSession", "Description", "Left bench"}},
       "changed DriverSessions/BenchDmmSession Description: \"\" -> \"Left bench\"\n"},
      {{{"set", "DriverSessions/BenchDmmSession", "Simulate", "no"},
        {"set", "SoftwareModules/ACME34401/DataComponents/Timeout", "Value", "5000"}},
       "changed SoftwareModules/ACME34401/DataComponents/Timeout Value: 2000 -> 5000\n"
       "changed DriverSessions/BenchDmmSession Simulate: true -> false\n"},
      {{{"add", "asset", "Scope"}}, "added HardwareAssets/Scope\n"},
      {{{"remove", "LogicalNames/DMM1"}}, "removed LogicalNames/DMM1\n"},
      {{{"remove", "DriverSessions/BenchDmmSession/VirtualNames/Scan/VirtualRanges/Bank"},
        {"add", "integer", "Retries", "Value=3", "--in", "DriverSessions/BenchDmmSession"}},
       "added DriverSessions/BenchDmmSession/DataComponents/Retries\n"
       "removed DriverSessions/BenchDmmSession/VirtualNames/Scan/VirtualRanges/Bank\n"},
      // Names with a / are written as paths take them.
      {{{"add", "asset", "Rack/1"}}, "added HardwareAssets/Rack\\/1\n"},
      // Another kind under the same name is another setting.
      {{{"remove", "SoftwareModules/ACME34401/DataComponents/Timeout"},
        {"add", "real", "Timeout", "Value=2", "--in", "SoftwareModules/ACME34401"}},
       "removed SoftwareModules/ACME34401/DataComponents/Timeout\n"
       "added SoftwareModules/ACME34401/DataComponents/Timeout\n"},
  };
  for (const auto& c : cases) {
    // Puts the unedited station back, so that each case reports its own edits only; otherwise the
    // description set in the first case would show up in all later ones.
    WriteAll(Master(), ReadAll(Before()));
    for (const auto& edit : c.edits) Succeed(edit);
    const CliResult result = Run({"diff", Before().string(), Master().string()});
    EXPECT_EQ(result.out, c.says);
    EXPECT_EQ(result.status, 1) << result.err;
    // Status 1 also stands for a store that cannot be read, so an empty error output is needed to
    // know that it means a difference here.
    EXPECT_EQ(result.err, "");
  }
}

// The store's own description has no path: it is the store's.
TEST_F(DiffTest, TellsTheStoresOwnDescription) {
  std::string text = ReadAll(Before());
  // Takes the first description in the file to be the store's own, which holds as long as it
  // stands before those of the entries. The position is moved past the opening tag so that only
  // the text between the tags is replaced.
  const size_t from = text.find("<Description>") + std::string("<Description>").size();
  text.replace(from, text.find("</Description>") - from, "Bench 3");
  WriteAll(Master(), text);
  const CliResult result = Run({"diff", Before().string(), Master().string()});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_TRUE(result.out.starts_with("changed Description: \"")) << result.out;
  EXPECT_TRUE(result.out.ends_with("\" -> \"Bench 3\"\n")) << result.out;
  // The old description is left open by the two checks above, so this count makes sure that they
  // matched a single line and not the start and end of different ones.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
}

TEST_F(DiffTest, JsonListsTheSameDifferences) {
  Succeed({"set", "DriverSessions/BenchDmmSession", "DriverSetup", "Model=34410A"});
  Succeed({"add", "asset", "Scope"});
  const CliResult result = Run({"diff", "--json", Before().string(), Master().string()});
  EXPECT_EQ(result.status, 1);
  // An added entry carries only its path; a changed one also names the property with both values.
  // The asset comes first although it was added last, as in the text form.
  EXPECT_EQ(ParsedOutput(result), Json::parse(R"([
    {"change": "added", "path": "HardwareAssets/Scope"},
    {"change": "changed", "path": "DriverSessions/BenchDmmSession", "property": "DriverSetup",
     "before": "Model=34401A", "after": "Model=34410A"}])"));
}

TEST_F(DiffTest, ExitStatusSaysWhetherTheStoresDiffer) {
  // The same store saved again (other bytes, same entries) is no difference.
  Succeed({"set", "DriverSessions/BenchDmmSession", "Description", "x"});
  // The description was empty to begin with, so the second edit restores the entries after two
  // saves.
  Succeed({"set", "DriverSessions/BenchDmmSession", "Description", ""});
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"diff", Before().string(), Master().string()}, 0, ""},
      {{"diff", "--json", Before().string(), Before().string()}, 0, "[]\n"},
      {{"diff", Before().string()}, 2, ""},
      {{"diff"}, 2, ""},
      {{"diff", Before().string(), (Folder() / "missing.xml").string()}, 1, ""},
  };
  for (const auto& c : cases) {
    const CliResult result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << Describe(c.args, result);
    EXPECT_EQ(result.out, c.out) << Describe(c.args, result);
  }
}

}  // namespace
}  // namespace cli_testing
