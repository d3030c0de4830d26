// The two machine settings the store reads when it is created (the data folder and the master
// store file), read and written in both registry views.
#pragma once

#include "tools/corvane/object_model.h"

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

// The setting and its state in words, for `where`.
Json DescribeSetting(const SettingViews& views, bool isFolder);

}  // namespace corvane_cli
