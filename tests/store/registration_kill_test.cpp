// Registration killed at any moment: the registry file stays readable and holds the library
// fully registered or not at all, never part of it.
#include <gtest/gtest.h>

#include <platform/registry.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "store/registration_entries.h"
#include "store/server_exports.h"
#include "support/kill_trials.h"
#include "support/scratch_registry.h"

namespace {

namespace fs = std::filesystem;
using registration_testing::Expected;

// What a kill left: the registry's own verdict on the file, and the entries it holds.
testing::AssertionResult WholeOrNone(const std::vector<Expected>& entries) {
  const cvplat::RegistryFileState file = cvplat::InspectRegistryFile();
  if (file.status != ERROR_SUCCESS) {
    return testing::AssertionFailure() << "the registry file is refused at line " << file.line << ": " << file.reason;
  }
  const Expected* present = nullptr;
  const Expected* missing = nullptr;
  for (const Expected& entry : entries) (registration_testing::Holds(entry) ? present : missing) = &entry;
  if (present == nullptr || missing == nullptr) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "part registered: " << present->key << " is there, " << missing->key
                                     << " is not";
}

std::size_t Temporaries(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("registry.txt.tmp", 0) == 0) ++count;
  }
  return count;
}

TEST(RegistrationKill, KilledRegistrationLeavesAllOrNothing) {
  testing_support::ScratchRegistry registry;
  const std::vector<Expected> entries = registration_testing::RegistrationEntries();
  // Kills land anywhere within about two rounds of registering and unregistering.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(DllRegisterServer(), S_OK);
  ASSERT_TRUE(WholeOrNone(entries));
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  const auto round = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long long> delay(0, 2 * round.count());

  const int trials = testing_support::KillTrials(10);
  for (int trial = 0; trial < trials; ++trial) {
    const bool killed = testing_support::KillWhileWorking(
        [] {
          while (DllRegisterServer() == S_OK && DllUnregisterServer() == S_OK) {
          }
        },
        delay(random));
    ASSERT_TRUE(killed) << "trial " << trial << ": the writer ended by itself";
    ASSERT_TRUE(WholeOrNone(entries)) << "trial " << trial;
    ASSERT_LE(Temporaries(registry.folder()), 1u) << "trial " << trial;
  }
  // The next registration completes, and takes away what a killed writer left.
  ASSERT_EQ(DllRegisterServer(), S_OK);
  for (const Expected& entry : entries) EXPECT_TRUE(registration_testing::Holds(entry)) << entry.key;
  EXPECT_EQ(Temporaries(registry.folder()), 0u);
}

}  // namespace
