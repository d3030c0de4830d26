// What the registry file says about this machine: the file's own state, the two settings the
// store reads when it is created (the data folder and the master store file, read and written in
// both registry views) and whether the corvane library is registered.
#pragma once

#include "tools/corvane/object_model.h"

#include <platform/registry.h>

#include <optional>
#include <string>

namespace corvane_cli {

struct MachineSetting {
  const char* key;    // under HKEY_LOCAL_MACHINE
  const char* value;  // the value's name
};

inline constexpr MachineSetting kDataFolderSetting{"SOFTWARE\\ZEL", "ZelDataDir"};
inline constexpr MachineSetting kMasterStoreSetting{"SOFTWARE\\ZEL\\CONFIGURATIONSERVER", "MasterStore"};

struct SettingViews {
  std::optional<std::string> native;  // the 64-bit view
  std::optional<std::string> wow32;   // the 32-bit view
  LONG unreadable = ERROR_SUCCESS;    // why the registry could not be asked, when it could not
  bool missing() const { return !native && !wow32; }
  bool conflict() const { return !missing() && native != wow32; }
  // The value both views agree on, when they do and it is not empty.
  std::optional<std::string> agreed() const;
};

SettingViews ReadSetting(const MachineSetting& setting);
// Writes the value into both views; throws a refusal naming the registry's status on failure.
void WriteSetting(const MachineSetting& setting, const std::string& value);

// The registry file this process works on.
std::string RegistryFile();

// The corvane library this tool runs with: the installed one, for an installed tool.
std::string CorvaneLibrary();

// For `where`: the registry file's state in words ("exists", or why the registry refuses it);
// a setting and its state; the library's registration, with what of it is missing.
std::string DescribeRegistryFile(const cvplat::RegistryFileState& file);
Json DescribeSetting(const SettingViews& views, bool isFolder);
Json DescribeLibraryRegistration(bool registryReadable);

}  // namespace corvane_cli
