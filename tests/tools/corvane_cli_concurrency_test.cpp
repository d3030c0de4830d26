// Two users editing one store file at the same time: every edit is a read, a change and a save,
// so without the tool's lock one user's save would drop the other's change. Each must survive.
#include <set>
#include <thread>

#include "tools/cli_fixture.h"

namespace cli_testing {
namespace {

constexpr int kEditsPerUser = 200;

class ConcurrentEditTest : public CliTest {};

TEST_F(ConcurrentEditTest, EveryAddOfTwoSimultaneousUsersIsKept) {
  Init();
  const auto name = [](const char* user, int n) { return std::string(user).append("_").append(std::to_string(n)); };
  // Each user starts the next command as soon as the last one ends.
  const auto user = [&](const char* who, std::vector<std::string>* failures) {
    for (int n = 0; n < kEditsPerUser; ++n) {
      const std::vector<std::string> args = {"add", "asset", name(who, n), "IOResourceDescriptor=TCPIP::" + name(who, n)};
      const CliResult result = Run(args);
      if (result.status != 0 || !result.err.empty()) failures->push_back(Describe(args, result));
    }
  };
  std::vector<std::string> leftFailures, rightFailures;
  std::thread left(user, "Left", &leftFailures);
  std::thread right(user, "Right", &rightFailures);
  left.join();
  right.join();
  EXPECT_EQ(leftFailures, std::vector<std::string>{});
  EXPECT_EQ(rightFailures, std::vector<std::string>{});

  const Json assets = ParsedOutput(Succeed({"show", "HardwareAssets", "--json"}));
  std::set<std::string> expected, found;
  for (int n = 0; n < kEditsPerUser; ++n) {
    expected.insert(name("Left", n));
    expected.insert(name("Right", n));
  }
  for (const Json& asset : assets) {
    found.insert(asset.value("name", ""));
    EXPECT_EQ(asset["ioResourceDescriptor"], "TCPIP::" + asset.value("name", ""));
  }
  EXPECT_EQ(assets.size(), expected.size());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(Succeed({"validate", Master().string()}).out, "valid\n");
}

}  // namespace
}  // namespace cli_testing
