// The bash completion (tools/corvane/corvane.bash), called as bash calls it: the script is sourced
// in a bash that reads no start-up file and has no completion package, COMP_WORDS and COMP_CWORD
// are set as bash sets them for the line typed so far (quotes and backslashes as typed), and
// COMPREPLY is read back. Paths and names come from the station's store through `corvane ls`,
// which the script finds on PATH.
#include <algorithm>

#include "tools/station_fixture.h"

namespace cli_testing {
namespace {

using Lines = std::vector<std::string>;

constexpr const char* kScript = CORVANE_SOURCE_DIR "/tools/corvane/corvane.bash";
// compopt works only while bash itself runs a completion; the stand-in reports what was asked.
constexpr const char* kDriver = R"(source "$1"; shift
asked=""
compopt() { asked+="$*"$'\n'; }
COMP_CWORD=$1; shift
COMP_WORDS=("$@")
_corvane
printf '%s' "$asked" >&2
((${#COMPREPLY[@]} == 0)) || printf '%s\0' "${COMPREPLY[@]}")";

struct Completion {
  Lines replies;        // sorted, as readline shows them
  std::string options;  // what the script asked of compopt
};

struct Case {
  Lines words;  // the line
  Lines replies;
  std::string options;
  size_t completed = 0;  // the word completed, counted from the end of the line (0: the last)
};

class CompletionTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    if (HasFatalFailure()) return;
    Succeed({"add", "module", "Vendor/Model"});
    Succeed({"add", "asset", "Bench PSU"});
    Succeed({"add", "asset", "Rack \"A\""});
    Succeed({"add", "session", "PlainSession"});
  }

  Completion Complete(const Lines& words, size_t completed) const {
    std::vector<std::string> args = {"--norc", "--noprofile", "-c", kDriver, "bash", kScript,
                                     std::to_string(words.size() - 1 - completed)};
    args.insert(args.end(), words.begin(), words.end());
    const char* path = std::getenv("PATH");
    const std::string toolFolder = fs::path(CORVANE_CLI).parent_path().string();
    const CliResult result =
        runner_.RunProgram("/bin/bash", args, {"PATH=" + toolFolder + ":" + (path ? path : "/usr/bin:/bin")});
    EXPECT_EQ(result.status, 0) << result.err;
    Completion completion{{}, result.err};
    for (size_t start = 0, end; (end = result.out.find('\0', start)) != std::string::npos; start = end + 1)
      completion.replies.push_back(result.out.substr(start, end - start));
    std::sort(completion.replies.begin(), completion.replies.end());
    return completion;
  }

  void ExpectCompletions(const std::vector<Case>& cases) const {
    for (const Case& c : cases) {
      std::string line;
      for (size_t i = 0; i < c.words.size(); ++i)
        line.append(i == 0 ? "" : " ").append(c.words[i]).append(i + 1 + c.completed == c.words.size() ? "|" : "");
      SCOPED_TRACE("completing: " + line);
      const Completion completion = Complete(c.words, c.completed);
      Lines expected = c.replies;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(completion.replies, expected);
      EXPECT_EQ(completion.options, c.options);
    }
  }
};

constexpr const char* kPath = "-o filenames -o nospace\n";  // readline quotes, and a / may follow
constexpr const char* kName = "-o filenames\n";             // readline quotes

TEST_F(CompletionTest, CommandsOptionsAndKinds) {
  ExpectCompletions({
             {{"corvane", ""},
              {"init", "where", "show", "ls", "resolve", "export", "import", "check", "validate", "diff", "kinds",
               "add", "set", "remove", "bind", "serve", "register", "unregister", "help"},
              ""},
             {{"corvane", "--"}, {"--help", "--version", "--store", "--json", "--quiet", "--no-color"}, ""},
             {{"corvane", "re"}, {"resolve", "remove", "register"}, ""},
             {{"corvane", "help", "re"}, {"resolve", "remove", "register"}, ""},
             {{"corvane", "--store", "x.xml", "sh"}, {"show"}, ""},
             {{"corvane", "show", "--"}, {"--help", "--all", "--depth", "--store", "--json", "--quiet", "--no-color"}, ""},
             {{"corvane", "show", "--depth", ""}, {}, ""},
             {{"corvane", "im"}, {"import"}, ""},
             {{"corvane", "import", "--"}, {"--help", "--replace", "--store", "--json", "--quiet", "--no-color"}, ""},
             {{"corvane", "export", "--"}, {"--help", "--output", "--store", "--json", "--quiet", "--no-color"}, ""},
             {{"corvane", "bind", "BenchDmmSession", "--"},
              {"--help", "--module", "--asset", "--dry-run", "--store", "--json", "--quiet", "--no-color"},
              ""},
             {{"corvane", "init", "--"}, {"--help", "--data-dir", "--master", "--dry-run", "--store", "--json", "--quiet", "--no-color"}, ""},
             {{"corvane", "check", "--"}, {"--help", "--strict", "--store", "--json", "--quiet", "--no-color"}, ""},
             {{"corvane", "se"}, {"serve", "set"}, ""},
             {{"corvane", "serve", "--"},
              {"--help", "--port", "--open", "--listen", "--token", "--store", "--json", "--quiet", "--no-color"},
              ""},
             {{"corvane", "serve", "--port", ""}, {}, ""},
             {{"corvane", "remove", "--"}, {"--help", "--dry-run", "--store", "--json", "--quiet", "--no-color"}, ""},
             {{"corvane", "add", ""},
              {"api", "module", "asset", "session", "driver-session", "logical-name", "boolean", "integer", "real",
               "string", "api-reference", "structure", "physical-name", "physical-range", "virtual-name",
               "virtual-range"},
              ""},
             {{"corvane", "add", "phys"}, {"physical-name", "physical-range"}, ""},
             // An option's value is not the command's argument.
             {{"corvane", "add", "--in", "SoftwareModules/ACME34401", "st"}, {"string", "structure"}, ""},
             // Nothing to offer for a name being made up, a property or a value.
             {{"corvane", "add", "integer", ""}, {}, ""},
             {{"corvane", "add", "integer", "Speed", "Value=3", "Units", "=", "m", ""}, {}, ""},
             {{"corvane", "set", "LogicalNames/DMM1", ""}, {}, ""},
  });
}

TEST_F(CompletionTest, PathsOneLevelAtATime) {
  ExpectCompletions({
             {{"corvane", "show", ""},
              {"PublishedAPIs", "SoftwareModules", "HardwareAssets", "Sessions", "DriverSessions", "LogicalNames"},
              kPath},
             {{"corvane", "show", "Soft"}, {"SoftwareModules"}, kPath},
             // A / inside a name is written \/ in a path, which the shell line writes \\/.
             {{"corvane", "show", "SoftwareModules/"},
              {"SoftwareModules/ACME34401", "SoftwareModules/Vendor\\/Model"},
              kPath},
             {{"corvane", "ls", "SoftwareModules/Vendor\\\\"}, {"SoftwareModules/Vendor\\/Model"}, kPath},
             {{"corvane", "ls", "SoftwareModules/Vendor\\\\/Model/"},
              {"SoftwareModules/Vendor\\/Model/PublishedAPIs", "SoftwareModules/Vendor\\/Model/DataComponents",
               "SoftwareModules/Vendor\\/Model/PhysicalNames"},
              kPath},
             {{"corvane", "remove", "SoftwareModules/ACME34401/DataComponents/T"},
              {"SoftwareModules/ACME34401/DataComponents/Timeout",
               "SoftwareModules/ACME34401/DataComponents/TriggerSource"},
              kPath},
             // Blanks in the word as typed: escaped, in single quotes, in double quotes.
             {{"corvane", "show", "SoftwareModules/ACME34401/DataComponents/Configurable\\ Initial\\ Settings/"},
              {"SoftwareModules/ACME34401/DataComponents/Configurable Initial Settings/DataComponents"},
              kPath},
             {{"corvane", "show", "HardwareAssets/Bench\\ "},
              {"HardwareAssets/Bench DMM", "HardwareAssets/Bench PSU"},
              kPath},
             {{"corvane", "show", "'HardwareAssets/Bench P"}, {"HardwareAssets/Bench PSU"}, kPath},
             {{"corvane", "show", "\"HardwareAssets/Ra"}, {"HardwareAssets/Rack \"A\""}, kPath},
             {{"corvane", "set", "PublishedAPIs/"}, {"PublishedAPIs/Dmm.4.1.COM"}, kPath},
             {{"corvane", "add", "integer", "Speed", "--in", "DriverSessions/BenchDmmSession/V"},
              {"DriverSessions/BenchDmmSession/VirtualNames"},
              kPath},
             {{"corvane", "show", "--json", "LogicalNames/"}, {"LogicalNames/DMM1"}, kPath},
             // A path that leads nowhere offers nothing.
             {{"corvane", "show", "HardwareAssets/Missing/"}, {}, kPath},
  });
}

TEST_F(CompletionTest, EntryNamesWhereANameIsAsked) {
  ExpectCompletions({
             {{"corvane", "resolve", ""}, {"DMM1", "BenchDmmSession", "PlainSession"}, kName},
             {{"corvane", "resolve", "P"}, {"PlainSession"}, kName},
             {{"corvane", "bind", "Bench"}, {"BenchDmmSession"}, kName},
             {{"corvane", "bind", "BenchDmmSession", "--module", ""}, {"ACME34401", "Vendor/Model"}, kName},
             {{"corvane", "bind", "BenchDmmSession", "--asset", "Bench\\ "}, {"Bench DMM", "Bench PSU"}, kName},
             {{"corvane", "bind", "BenchDmmSession", "--asset", "=", "R"}, {"Rack \"A\""}, kName},
  });
}

// The store named on the line, not the master, whether --store comes before or after the word
// being completed, and however its value is quoted.
TEST_F(CompletionTest, TheStoreNamedOnTheLine) {
  const fs::path other = Folder() / "other store.xml";
  WriteAll(other, ReadAll(Master()));
  Succeed({"add", "asset", "Only There", "--store", other.string()});
  std::string escaped;
  for (const char c : other.string()) escaped.append(c == ' ' ? "\\ " : std::string(1, c));
  ExpectCompletions({
             {{"corvane", "show", "--store", escaped, "HardwareAssets/O"}, {"HardwareAssets/Only There"}, kPath},
             {{"corvane", "show", "--store", "=", "'" + other.string() + "'", "HardwareAssets/O"},
              {"HardwareAssets/Only There"},
              kPath},
             {{"corvane", "bind", "BenchDmmSession", "--asset", "O", "--store", "\"" + other.string() + "\""},
              {"Only There"},
              kName,
              2},
             {{"corvane", "show", "HardwareAssets/O"}, {}, kPath},
  });
}

TEST_F(CompletionTest, FilesForFileArguments) {
  const std::string data = DataFolder().string();
  ExpectCompletions({
             {{"corvane", "validate", data + "/Zel"},
              {data + "/" + kMasterName, data + "/" + kSchemaName},
              kName},
             {{"corvane", "show", "--store", data + "/ZelConfigurationStore."}, {data + "/" + kMasterName}, kName},
             {{"corvane", "init", "--data-dir", Folder().string() + "/da"}, {data}, kName},
  });
}

}  // namespace
}  // namespace cli_testing
