// The disk failing under registration: each file-system call of DllRegisterServer and
// DllUnregisterServer fails in turn. A failed run reports it and leaves the registry file byte
// for byte as it was, with no temporary file beside it.
#include <gtest/gtest.h>

#include <errno.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/registration_entries.h"
#include "store/server_exports.h"
#include "support/io_faults.h"
#include "support/scratch_registry.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FailingIo;

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs step with each call failing in turn, from the registry as `prepare` leaves it.
void EveryCallFails(const char* what, int error, HRESULT (*prepare)(), HRESULT (*step)()) {
  SCOPED_TRACE(std::string(what) + ": " + strerror(error));
  testing_support::ScratchRegistry registry;
  const fs::path file = registry.folder() / "registry.txt";
  registry.SetBoth("SOFTWARE\\Other", "Kept", "by every failed run");
  for (long skip = 0;; ++skip) {
    ASSERT_EQ(prepare(), S_OK);
    const std::string before = Contents(file);
    const std::vector<std::string> files = FilesIn(registry.folder());
    HRESULT hr;
    {
      const FailingIo failing(skip, error);
      hr = step();
    }
    if (!FailingIo::Struck()) {
      ASSERT_EQ(hr, S_OK);
      return;
    }
    if (FAILED(hr)) {
      EXPECT_EQ(Contents(file), before) << "call " << skip;
    }
    EXPECT_EQ(FilesIn(registry.folder()), files) << "call " << skip;
    if (testing::Test::HasFailure()) return;
  }
}

TEST(RegistrationIoFailure, AFailedRegistrationChangesNothing) {
  for (const int error : {EIO, ENOSPC, EACCES}) {
    EveryCallFails("register", error, DllUnregisterServer, DllRegisterServer);
    EveryCallFails("unregister", error, DllRegisterServer, DllUnregisterServer);
  }
}

TEST(RegistrationIoFailure, ASuccessAfterFailuresRegistersEverything) {
  testing_support::ScratchRegistry registry;
  {
    const FailingIo failing(0, EIO, cvplat::io::Call::kRename);
    EXPECT_NE(DllRegisterServer(), S_OK);
  }
  ASSERT_EQ(DllRegisterServer(), S_OK);
  for (const auto& entry : registration_testing::RegistrationEntries())
    EXPECT_TRUE(registration_testing::Holds(entry)) << entry.key;
}

}  // namespace
