// A test of the corvane tool: a scratch folder of its own whose registry file the tool (and this
// process, for tests that change the registry behind the tool's back) works on, and helpers for
// running the tool and reading files.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_text.h"
#include "support/scratch_registry.h"
#include "tools/cli_runner.h"

namespace cli_testing {

namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::WriteAll;
using Json = nlohmann::ordered_json;

constexpr const char* kShippedSchema = CORVANE_SOURCE_DIR "/data/ZelConfigurationStore_1-6.xsd";
constexpr const char* kSchemaName = "ZelConfigurationStore_1-6.xsd";
constexpr const char* kMasterName = "ZelConfigurationStore.xml";
constexpr const char* kMasterKey = "SOFTWARE\\ZEL\\CONFIGURATIONSERVER";
constexpr const char* kDataFolderKey = "SOFTWARE\\ZEL";


// JSON a run printed; a parse failure shows what was printed.
inline Json ParsedOutput(const CliResult& result) {
  Json parsed = Json::parse(result.out, nullptr, false);
  EXPECT_FALSE(parsed.is_discarded()) << "not JSON: " << result.out;
  return parsed;
}

class CliTest : public ::testing::Test {
 protected:
  CliTest() : runner_(registry_.folder() / "registry.txt") {}

  const fs::path& Folder() const { return registry_.folder(); }
  fs::path RegistryFile() const { return Folder() / "registry.txt"; }
  fs::path DataFolder() const { return Folder() / "data"; }
  fs::path Master() const { return DataFolder() / kMasterName; }

  CliResult Run(const std::vector<std::string>& args) const { return runner_.Run(args); }

  // Runs a command that must succeed without a word on stderr.
  CliResult Succeed(const std::vector<std::string>& args) const {
    CliResult result = Run(args);
    EXPECT_EQ(result.status, 0) << Describe(args, result);
    EXPECT_EQ(result.err, "") << Describe(args, result);
    return result;
  }

  // Sets up the data folder, the registry and an empty master store.
  void Init() {
    const CliResult result = Succeed({"init", "--data-dir", DataFolder().string()});
    ASSERT_TRUE(fs::is_regular_file(Master())) << result.out;
  }

  testing_support::ScratchRegistry registry_;
  CliRunner runner_;
};

}  // namespace cli_testing
