// ls: the names one level below a path, in the store's order, each name on one line of its own
// and visible whole however it is spelt.
#include <algorithm>

#include "tools/station_fixture.h"
#include "tools/stored_text.h"

namespace cli_testing {
namespace {

using Lines = std::vector<std::string>;

Lines SplitLines(const std::string& text) {
  Lines lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the output does not end in a newline: " << text;
  return lines;
}

class LsTest : public StationTest {
 protected:
  Lines Ls(const std::vector<std::string>& args) {
    std::vector<std::string> command = {"ls"};
    command.insert(command.end(), args.begin(), args.end());
    return SplitLines(Succeed(command).out);
  }
};

TEST_F(LsTest, ListsOneLevelBelowThePath) {
  const struct {
    std::string path;
    Lines listed;
  } cases[] = {
      {"", {"PublishedAPIs", "SoftwareModules", "HardwareAssets", "Sessions", "DriverSessions", "LogicalNames"}},
      // A published API as a path names it, by its key.
      {"PublishedAPIs", {"Dmm.4.1.COM"}},
      {"SoftwareModules", {"ACME34401"}},
      {"softwaremodules/ACME34401", {"PublishedAPIs", "DataComponents", "PhysicalNames"}},
      {"SoftwareModules/ACME34401/DataComponents", {"Configurable Initial Settings", "Timeout", "TriggerSource"}},
      {"SoftwareModules/ACME34401/DataComponents/Configurable Initial Settings/DataComponents", {"AutoZero", "Range"}},
      {"SoftwareModules/ACME34401/PhysicalNames/Front/PhysicalNames", {"Sense"}},
      {"Sessions", {"BenchDmmSession"}},
      {"DriverSessions/#1", {"DataComponents", "VirtualNames"}},
      {"DriverSessions/BenchDmmSession/VirtualNames/Scan/VirtualRanges", {"Bank"}},
      // An entry that holds no collections, and a collection that holds nothing.
      {"LogicalNames/DMM1", {}},
      {"SoftwareModules/ACME34401/PhysicalNames/Front/PhysicalRanges", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Ls(c.path.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.path}), c.listed);
  }
}

TEST_F(LsTest, ReadsTheStoreNamedByStoreInsteadOfTheMaster) {
  const std::string other = (Folder() / "other.xml").string();
  WriteAll(other, ReadAll(Master()));
  Succeed({"add", "asset", "Only In Other", "--store", other});
  EXPECT_EQ(Ls({"HardwareAssets", "--store", other}), (Lines{"Bench DMM", "Only In Other"}));
  EXPECT_EQ(Ls({"HardwareAssets"}), Lines{"Bench DMM"});
}

// Every line is one name; a name that would not show as itself is a JSON string. (A store file
// holds no control characters below U+0020 but tab, line feed and carriage return.) The tool
// names nothing with control characters, but a store file written elsewhere may hold them.
TEST_F(LsTest, NamesThatWouldNotShowWholeAreQuotedAndEscaped) {
  const struct {
    std::string name;
    std::string listed;
  } cases[] = {
      {"Plain", "Plain"},
      {"inner blanks", "inner blanks"},
      {"slash/and\\backslash", "slash/and\\backslash"},
      {"#hash", "#hash"},
      {"D\xC3\xBCsseldorf", "D\xC3\xBCsseldorf"},
      {" leading", "\" leading\""},
      {"trailing ", "\"trailing \""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"it's", "\"it's\""},
      {"quote\"and\\backslash", "\"quote\\\"and\\\\backslash\""},
      {"tab\there", "\"tab\\there\""},
      {"line\nbreak", "\"line\\nbreak\""},
      {"carriage\rreturn", "\"carriage\\rreturn\""},
      {"delete\x7F", "\"delete\\u007F\""},
      {"next line\xC2\x85", "\"next line\\u0085\""},
      {"no-break\xC2\xA0space", "no-break\xC2\xA0space"},
  };
  std::string store = ReadAll(Master());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string placeholder = "placeholder-" + std::to_string(i);
    Succeed({"add", "module", placeholder});
    store = ReadAll(Master());
    const std::string element = "<Name>" + placeholder + "</Name>";
    const size_t at = store.find(element);
    ASSERT_NE(at, std::string::npos) << element;
    store.replace(at, element.size(), "<Name>" + StoredText(cases[i].name) + "</Name>");
    WriteAll(Master(), store);
  }
  const Lines listed = Ls({"SoftwareModules"});
  ASSERT_EQ(listed.size(), std::size(cases) + 1) << "one line per module";
  // Line N is the module at position N, the one #N names.
  for (size_t i = 0; i < listed.size(); ++i) {
    const std::string position = "SoftwareModules/#" + std::to_string(i + 1);
    const std::string name = ParsedOutput(Succeed({"show", "--json", position}))["name"];
    if (name == "ACME34401") continue;
    const auto c =
        std::find_if(std::begin(cases), std::end(cases), [&](const auto& each) { return each.name == name; });
    ASSERT_NE(c, std::end(cases)) << name;
    EXPECT_EQ(listed[i], c->listed) << "module #" << i + 1;
    // The quoted form reads back as the name, as JSON.
    if (c->listed.front() == '"') {
      EXPECT_EQ(Json::parse(c->listed), name);
    }
  }
}

TEST_F(LsTest, RefusesWhatShowRefuses) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"ls", "Nowhere"},
       2,
       "corvane: a path starts with one of the store's collections: PublishedAPIs, SoftwareModules, HardwareAssets, "
       "Sessions, DriverSessions, LogicalNames; \"Nowhere\" is none of them\n"},
      {{"ls", "HardwareAssets/Missing"},
       1,
       "corvane: nothing named \"Missing\" in HardwareAssets:\n"
       "Corvane.ZelHardwareAssetCollection.1: get_Item failed.  Missing does not exist in the collection. \n"},
      {{"ls", "LogicalNames/DMM1/DataComponents"},
       2,
       "corvane: a LogicalName holds no collections; \"DataComponents\" is none of them\n"},
      {{"ls", "HardwareAssets//x"}, 2, "corvane: the path \"HardwareAssets//x\" has an empty segment\n"},
      {{"ls", "HardwareAssets", "LogicalNames"},
       2,
       "The following argument was not expected: LogicalNames\nRun with --help for more information.\n"},
  };
  for (const auto& c : cases) {
    const CliResult result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << Describe(c.args, result);
    EXPECT_EQ(result.err, c.err) << Describe(c.args, result);
    EXPECT_EQ(result.out, "") << Describe(c.args, result);
  }
}

TEST_F(LsTest, AStoreFileThatDoesNotReadIsRefused) {
  const std::string missing = (Folder() / "missing.xml").string();
  const CliResult result = Run({"ls", "--store", missing});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "corvane: cannot read the store file " + missing + ":\n" +
                            "Corvane.ZelConfigStore.1: Deserialize failed.  Can not open the deserialization file: " +
                            missing + " \n");
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace cli_testing
