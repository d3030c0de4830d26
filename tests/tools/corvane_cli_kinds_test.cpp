// What the tool tells of its kinds: `kinds`, `add KIND --help` and the man page's section of kinds
// all come from the table the edits use (which `kinds --json` prints), so none can drift from it.
#include <algorithm>
#include <sstream>

#include "tools/cli_fixture.h"

namespace cli_testing {
namespace {

class KindsTest : public CliTest {
 protected:
  Json KindsJson() const { return ParsedOutput(Succeed({"kinds", "--json"})); }
};

// A property as help and man page describe it after its name: "text; read-only; default "x"".
std::string Facts(const Json& property) {
  std::string text = property["type"].get<std::string>();
  const Json& words = property["words"];
  for (size_t i = 0; i < words.size(); ++i)
    text.append(i == 0                  ? ": "
                : i + 1 == words.size() ? " or "
                                        : ", ")
        .append(words[i].get<std::string>());
  if (!property["settable"].get<bool>()) text.append("; read-only");
  return text.append("; default ")
      .append(property["default"].is_null() ? "none" : property["default"].dump());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The property lines `add KIND --help` ends with, name and facts apart.
std::vector<std::pair<std::string, std::string>> HelpProperties(const std::string& help) {
  std::vector<std::pair<std::string, std::string>> properties;
  bool listing = false;
  for (const std::string& line : Lines(help)) {
    if (line.starts_with("Properties (")) {
      listing = true;
      continue;
    }
    if (!listing) continue;
    const size_t name = line.find_first_not_of(' ');
    const size_t gap = line.find(' ', name);
    const size_t facts = line.find_first_not_of(' ', gap);
    properties.emplace_back(line.substr(name, gap - name), line.substr(facts));
  }
  return properties;
}

std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '*' || c == '_' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// The man page's section as the table makes it.
std::string ManSection(const Json& kinds) {
  std::string text;
  for (const Json& kind : kinds) {
    text.append("*")
        .append(kind["kind"].get<std::string>())
        .append("* (")
        .append(kind["type"].get<std::string>());
    text.append("): ")
        .append(Escaped(kind["description"].get<std::string>()))
        .append(". It goes into ");
    text.append(Escaped(kind["goesInto"].get<std::string>())).append(".\n\n");
    for (const Json& property : kind["properties"])
      text.append("\t- *")
          .append(property["name"].get<std::string>())
          .append("*: ")
          .append(Escaped(Facts(property)))
          .append("\n");
    text.append("\n");
  }
  return text;
}

TEST_F(KindsTest, KindsListsEveryKindOnceALine) {
  const std::vector<std::string> words = {
      "api",           "module",    "asset",         "session",        "driver-session",
      "logical-name",  "boolean",   "integer",       "real",           "string",
      "api-reference", "structure", "physical-name", "physical-range", "virtual-name",
      "virtual-range"};
  const Json kinds = KindsJson();
  const std::vector<std::string> lines = Lines(Succeed({"kinds"}).out);
  ASSERT_EQ(kinds.size(), words.size());
  ASSERT_EQ(lines.size(), words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(kinds[i]["kind"], words[i]);
    EXPECT_TRUE(lines[i].starts_with(words[i] + " ")) << lines[i];
    EXPECT_TRUE(lines[i].ends_with(kinds[i]["description"].get<std::string>())) << lines[i];
  }
}

TEST_F(KindsTest, EveryKindsHelpListsExactlyItsProperties) {
  for (const Json& kind : KindsJson()) {
    const std::string word = kind["kind"].get<std::string>();
    const auto listed = HelpProperties(Succeed({"add", word, "--help"}).out);
    ASSERT_EQ(listed.size(), kind["properties"].size()) << word;
    for (size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i].first, kind["properties"][i]["name"]) << word;
      EXPECT_EQ(listed[i].second, Facts(kind["properties"][i])) << word << " " << listed[i].first;
    }
  }
}

// What users asked for, word for word: the values UsedInSession takes, the defaults a new object
// has.
TEST_F(KindsTest, HelpTellsTypesWordsAndDefaults) {
  const struct {
    std::string kind, property, facts;
  } cases[] = {
      {"integer", "UsedInSession",
       "text, in any letter case: None, Optional or Required; default \"None\""},
      {"api-reference", "UsedInSession",
       "text, in any letter case: None, Optional or Required; default \"Optional\""},
      {"integer", "Type", "text; read-only; default \"Integer\""},
      {"real", "Value", "number; default 0.0"},
      {"driver-session", "Cache",
       "true or false: true, false, yes, no, on, off, 1 or 0; default true"},
      {"driver-session", "Simulate",
       "true or false: true, false, yes, no, on, off, 1 or 0; default false"},
      {"session", "SoftwareModule",
       "name of an entry of SoftwareModules (empty: none); default none"},
      {"physical-range", "Max", "whole number; default 0"},
  };
  for (const auto& c : cases) {
    const auto listed = HelpProperties(Succeed({"add", c.kind, "--help"}).out);
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&](const auto& p) { return p.first == c.property; });
    ASSERT_NE(found, listed.end()) << c.kind << " " << c.property;
    EXPECT_EQ(found->second, c.facts) << c.kind << " " << c.property;
  }
}

// The section of the man page between its markers is the table's, exactly; when a property is
// added, the message carries the text to paste.
TEST_F(KindsTest, ManPageListsTheTablesKindsAndProperties) {
  const std::string page = ReadAll(fs::path(CORVANE_SOURCE_DIR) / "tools/corvane/corvane.1.scd");
  const std::string begin =
      "; The kinds below are checked against corvane kinds --json by the tool tests.\n\n";
  const std::string end = "; End of the kinds.\n";
  const size_t from = page.find(begin);
  const size_t to = page.find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  const std::string expected = ManSection(KindsJson());
  EXPECT_EQ(page.substr(from + begin.size(), to - from - begin.size()), expected)
      << "the section should be:\n"
      << expected;
}

}  // namespace
}  // namespace cli_testing
