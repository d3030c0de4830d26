// show as people read it: values equal to their defaults left out unless --all, --depth, empty
// collections, names that would not show whole quoted, descriptions without their extra blanks,
// and each session once.
#include "tools/station_fixture.h"
#include "tools/stored_text.h"

namespace cli_testing {
namespace {

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ShowTest : public StationTest {};

// What a setting, a session and a range hold by default shows only with --all; show --json holds
// it always, since it is what export writes and import reads.
TEST_F(ShowTest, DefaultsShowOnlyWithAll) {
  const std::string path = "SoftwareModules/ACME34401/DataComponents/Timeout";
  const struct {
    std::string what;
    std::string line;  // a default value
  } cases[] = {
      {path, "helpContextId: 0\n"},
      {path, "readOnly: false\n"},
      {path, "type: Integer\n"},
      {path, "helpFilePath: \"\"\n"},
      {"DriverSessions/BenchDmmSession", "cache: true\n"},
      {"DriverSessions/BenchDmmSession", "interchangeCheck: false\n"},
      {"HardwareAssets/Bench DMM", "dataComponents (empty)\n"},  // a collection, empty or not, always shows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what + ": " + c.line);
    const std::string concise = Succeed({"show", c.what}).out;
    const std::string all = Succeed({"show", c.what, "--all"}).out;
    EXPECT_TRUE(Holds(all, c.line)) << all;
    EXPECT_EQ(Holds(concise, c.line), c.line.ends_with("(empty)\n")) << concise;
  }
  // What differs from the default always shows; the JSON holds every value.
  const std::string timeout = Succeed({"show", path}).out;
  EXPECT_EQ(timeout,
            "name: Timeout\nkind: Integer\nusedInSession: Required\ndescription: I/O timeout\nvalue: 2000\n"
            "units: ms\n");
  const Json json = ParsedOutput(Succeed({"show", path, "--json"}));
  EXPECT_EQ(json["helpContextId"], 0);
  EXPECT_EQ(json["readOnly"], false);
  EXPECT_EQ(json["helpFilePath"], "");
}

TEST_F(ShowTest, DepthLimitsHowDeepTheTreeGoes) {
  const struct {
    int depth;
    std::string text;
  } cases[] = {
      {1, "name: BenchDmmSession\nkind: DriverSession\nsoftwareModule: ACME34401\nsoftwareModuleName: ACME34401\n"
          "hardwareAsset: Bench DMM\ndriverSetup: Model=34401A\nsimulate: true\ndataComponents (2)\n"
          "virtualNames (2)\n"},
      {2, "name: BenchDmmSession\nkind: DriverSession\nsoftwareModule: ACME34401\nsoftwareModuleName: ACME34401\n"
          "hardwareAsset: Bench DMM\ndriverSetup: Model=34401A\nsimulate: true\ndataComponents (2)\n"
          "  Configurable Initial Settings  [Structure]\n  Timeout  [Integer]\nvirtualNames (2)\n"
          "  Input  [VirtualName]\n  Scan  [VirtualName]\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Succeed({"show", "DriverSessions/BenchDmmSession", "--depth", std::to_string(c.depth)}).out, c.text)
        << c.depth;
  const std::string store = Succeed({"show", "--depth", "1"}).out;
  EXPECT_TRUE(Holds(store, "\nsoftwareModules (1)\nhardwareAssets (1)\nsessions (empty)\ndriverSessions (1)\n"))
      << store;
  EXPECT_FALSE(Holds(store, "\n ")) << "nothing indented at depth 1:\n" << store;
  EXPECT_EQ(Run({"show", "--depth", "0"}).status, 2);
}

TEST_F(ShowTest, EmptyCollectionsSayTheyAreEmpty) {
  EXPECT_EQ(Succeed({"show", "LogicalNames/DMM1"}).out,
            "name: DMM1\nkind: LogicalName\ndescription: The bench meter\nsession: BenchDmmSession\n");
  Succeed({"remove", "LogicalNames/DMM1"});
  EXPECT_EQ(Succeed({"show", "LogicalNames"}).out, "(empty)\n");
  EXPECT_TRUE(Holds(Succeed({"show"}).out, "\nlogicalNames (empty)\n"));
  EXPECT_TRUE(Holds(Succeed({"show", "DriverSessions/BenchDmmSession/VirtualNames/Input"}).out,
                    "\nvirtualRanges (empty)\n"));
}

// A driver session sits in both the store's Sessions and DriverSessions; show lists it under
// driverSessions only, with its kind, and a plain session under sessions.
TEST_F(ShowTest, EachSessionShowsOnceWithItsKind) {
  Succeed({"add", "session", "Plain", "HardwareAsset=Bench DMM"});
  const std::string text = Succeed({"show"}).out;
  EXPECT_TRUE(Holds(text, "\nsessions (1)\n  Plain  [Session]\n    hardwareAsset: Bench DMM\n")) << text;
  EXPECT_TRUE(Holds(text, "\ndriverSessions (1)\n  BenchDmmSession  [DriverSession]\n")) << text;
  EXPECT_EQ(text.find("BenchDmmSession  ["), text.rfind("BenchDmmSession  [")) << text;
  const Json store = ParsedOutput(Succeed({"show", "--json"}));
  ASSERT_EQ(store["sessions"].size(), 1u);
  EXPECT_EQ(store["sessions"][0]["kind"], "Session");
  ASSERT_EQ(store["driverSessions"].size(), 1u);
  EXPECT_EQ(store["driverSessions"][0]["kind"], "DriverSession");
}

// Names the tool would refuse, from a store file written elsewhere: each entry's line shows the
// whole name, quoted and escaped as ls prints it.
TEST_F(ShowTest, NamesThatWouldNotShowWholeAreQuoted) {
  const struct {
    std::string name;
    std::string line;
  } cases[] = {
      {"trailing ", "  \"trailing \"  [HardwareAsset]\n"},
      {" leading", "  \" leading\"  [HardwareAsset]\n"},
      {"line\nbreak", "  \"line\\nbreak\"  [HardwareAsset]\n"},
      {"tab\there", "  \"tab\\there\"  [HardwareAsset]\n"},
      {"Plain name", "  Plain name  [HardwareAsset]\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) Succeed({"add", "asset", "placeholder-" + std::to_string(i)});
  std::string store = ReadAll(Master());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string renamed = Renamed(store, "placeholder-" + std::to_string(i), cases[i].name);
    ASSERT_NE(renamed, store);
    store = renamed;
  }
  WriteAll(Master(), store);
  const std::string text = Succeed({"show", "HardwareAssets"}).out;
  for (const auto& c : cases) EXPECT_TRUE(Holds(text, c.line.substr(2))) << c.line << "in\n" << text;
  const std::string tree = Succeed({"show"}).out;
  for (const auto& c : cases) EXPECT_TRUE(Holds(tree, c.line)) << c.line << "in\n" << tree;
  // show PATH names the entry on its first line the same way.
  EXPECT_TRUE(Succeed({"show", "HardwareAssets/trailing "}).out.starts_with("name: \"trailing \"\n"));
}

// The store keeps a description exactly (the library and the JSON give it so); the tree collapses
// its runs of blanks and drops the blanks at its end.
TEST_F(ShowTest, DescriptionsShowWithoutExtraBlanks) {
  const struct {
    std::string description;
    std::string line;
  } cases[] = {
      {"Bench  multimeter   ", "description: Bench multimeter\n"},
      {"tab\tand  two", "description: tab and two\n"},
      {"plain", "description: plain\n"},
  };
  for (const auto& c : cases) {
    Succeed({"set", "HardwareAssets/Bench DMM", "Description", c.description});
    EXPECT_TRUE(Holds(Succeed({"show", "HardwareAssets/Bench DMM"}).out, c.line)) << c.description;
    EXPECT_EQ(ParsedOutput(Succeed({"show", "HardwareAssets/Bench DMM", "--json"}))["description"], c.description);
  }
}

}  // namespace
}  // namespace cli_testing
