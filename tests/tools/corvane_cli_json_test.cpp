// One JSON for scripts across show, resolve, where and check: every key a camelCase identifier,
// values typed, no text spread over lines or ending in blanks where the tool made the text.
#include "tools/station_fixture.h"

#include <regex>

namespace cli_testing {
namespace {

// Every key of every object in value, with the path that leads to it.
void CollectKeys(const Json& value, const std::string& path, std::vector<std::string>* keys) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      keys->push_back(path + "/" + key);
      CollectKeys(member, path + "/" + key, keys);
    }
  } else if (value.is_array()) {
    for (size_t i = 0; i < value.size(); ++i) CollectKeys(value[i], path + "/" + std::to_string(i), keys);
  }
}

void CollectTexts(const Json& value, std::vector<std::string>* texts) {
  if (value.is_string()) texts->push_back(value.get<std::string>());
  if (value.is_structured())
    for (const Json& member : value) CollectTexts(member, texts);
}

// What a script sees of a value's type (JSON does not tell signed from unsigned).
std::string TypeOf(const Json& value) {
  if (value.is_boolean()) return "boolean";
  if (value.is_number_integer()) return "integer";
  if (value.is_number_float()) return "real";
  if (value.is_string()) return "text";
  return value.type_name();
}

class JsonSchemaTest : public StationTest {};

TEST_F(JsonSchemaTest, EveryKeyIsACamelCaseIdentifier) {
  // Every kind of object, so that every property and collection name is walked.
  Succeed({"add", "session", "Plain", "HardwareAsset=Bench DMM"});
  Succeed({"add", "api-reference", "R", "PublishedAPI=Dmm", "--in", "Sessions/Plain"});
  Succeed({"add", "string", "S", "Value=x", "--in", "HardwareAssets/Bench DMM"});
  const std::regex identifier("[a-z][A-Za-z0-9]*");
  const std::vector<std::vector<std::string>> commands = {
      {"show", "--json"},         {"export"},
      {"resolve", "DMM1", "--json"}, {"resolve", "Plain", "--json"},
      {"where", "--json"},        {"show", "SoftwareModules/ACME34401", "--json"},
      {"check", "--json"},  // Plain has no module: a warning
  };
  size_t walked = 0;
  for (const auto& args : commands) {
    std::vector<std::string> keys;
    CollectKeys(ParsedOutput(Succeed(args)), "", &keys);
    walked += keys.size();
    for (const std::string& path : keys) {
      const std::string key = path.substr(path.rfind('/') + 1);
      EXPECT_TRUE(std::regex_match(key, identifier)) << args[0] << ": " << path;
    }
  }
  EXPECT_GT(walked, 100u) << "the commands printed next to nothing";
}

// Texts the tool itself makes (where's states, resolve's answer) are single lines without
// trailing blanks, even when the store's message under them has both.
TEST_F(JsonSchemaTest, TheToolsOwnTextsAreSingleLines) {
  WriteAll(Folder() / "broken.xml", "<not a store");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"where", "--json"}, {"where", "--json", "--store", (Folder() / "broken.xml").string()},
           {"resolve", "DMM1", "--json"}}) {
    std::vector<std::string> texts;
    CollectTexts(ParsedOutput(Run(args)), &texts);
    for (const std::string& text : texts) {
      EXPECT_EQ(text.find('\n'), std::string::npos) << text;
      EXPECT_FALSE(text.ends_with(" ")) << "\"" << text << "\"";
    }
  }
}

TEST_F(JsonSchemaTest, ValuesAreTyped) {
  const Json store = ParsedOutput(Succeed({"show", "--json"}));
  const Json& module = store["softwareModules"][0];
  const Json& session = store["driverSessions"][0];
  const struct {
    const char* what;
    Json value;
    Json expected;
  } cases[] = {
      {"an API's version", store["publishedApis"][0]["majorVersion"], 4},
      {"an integer's value", module["dataComponents"][1]["value"], 2000},
      {"a real's value", module["dataComponents"][0]["dataComponents"][1]["value"], 10.0},
      {"a boolean's value", module["dataComponents"][0]["dataComponents"][0]["value"], true},
      {"a session's option", session["simulate"], true},
      {"a range's bound", module["physicalNames"][0]["physicalRanges"][0]["max"], 120},
      {"a reference, by name", session["softwareModule"], "ACME34401"},
      {"a setting's help context", module["dataComponents"][1]["helpContextId"], 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value, c.expected) << c.what;
    EXPECT_EQ(TypeOf(c.value), TypeOf(c.expected)) << c.what;
  }
  const Json range = ParsedOutput(Succeed({"resolve", "DMM1", "--json"}))["virtualNames"][1]["virtualRanges"][0];
  EXPECT_EQ(range["min"], 1);
  EXPECT_EQ(range["startingPhysicalIndex"], 101);
  EXPECT_EQ(range["mapping"]["physical"], Json::parse(R"({"name": "Channel", "first": 101, "last": 108})"));
}

}  // namespace
}  // namespace cli_testing
