// Locations the store reads from the registry once, when it is created: each setting is read in
// the native and the 32-bit view, and the two views must agree.
#pragma once

#include <platform/types.h>

#include <optional>
#include <string>

namespace corvane {

struct LocationSetting {
  std::optional<std::u16string> value;  // absent when no view yields a string
  bool missing = false;                 // neither view yields a string
  bool conflict = false;                // the views differ in text, or only one has the value
  LONG unreadable = ERROR_SUCCESS;      // the registry's status when it could not be read at all
};

// For people: why the registry could not be read, from its status and the file as it is now.
std::u16string UnreadableRegistry(LONG status);

inline constexpr const char* kZelKey = "SOFTWARE\\ZEL";
inline constexpr const char* kDataDirValue = "ZelDataDir";
inline constexpr const char* kConfigServerKey = "SOFTWARE\\ZEL\\CONFIGURATIONSERVER";
inline constexpr const char* kMasterStoreValue = "MasterStore";
inline constexpr const char* kProcessDefaultVariable = "CORVANEDEFAULT";

LocationSetting ReadLocationSetting(const char* key, const char* valueName);

}  // namespace corvane
