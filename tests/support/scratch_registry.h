// A registry file and data folder of a test's own, in a fresh temporary folder.
#pragma once

#include <platform/registry.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testing_support {

class ScratchRegistry {
 public:
  ScratchRegistry() {
    char pattern[] = "/tmp/corvane-test-XXXXXX";
    folder_ = mkdtemp(pattern);
    const char* previous = getenv("CORVANE_REGISTRY");
    if (previous) previous_ = previous;
    hadPrevious_ = previous != nullptr;
    setenv("CORVANE_REGISTRY", (folder_ / "registry.txt").c_str(), 1);
  }
  ~ScratchRegistry() {
    if (hadPrevious_) {
      setenv("CORVANE_REGISTRY", previous_.c_str(), 1);
    } else {
      unsetenv("CORVANE_REGISTRY");
    }
    std::error_code ignored;
    // Tests may have taken rights away from the folder to make writes fail.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }
  ScratchRegistry(const ScratchRegistry&) = delete;
  ScratchRegistry& operator=(const ScratchRegistry&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

  // Writes a string value under HKLM in the given view (0, KEY_WOW64_64KEY or KEY_WOW64_32KEY).
  void SetString(REGSAM view, const char* key, const char* name, const std::string& value,
                 DWORD type = REG_SZ) {
    SetBytes(view, key, name, type, value.c_str(), static_cast<DWORD>(value.size() + 1));
  }
  void SetBytes(REGSAM view, const char* key, const char* name, DWORD type, const void* data,
                DWORD size) {
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
      throw std::runtime_error("registry key not created");
    const LONG status = RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS) throw std::runtime_error("registry value not written");
  }
  // The same value in both views.
  void SetBoth(const char* key, const char* name, const std::string& value, DWORD type = REG_SZ) {
    SetString(KEY_WOW64_64KEY, key, name, value, type);
    SetString(KEY_WOW64_32KEY, key, name, value, type);
  }

 private:
  std::filesystem::path folder_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace testing_support
