#include "store/store_locations.h"

#include <platform/registry.h>
#include <platform/text.h>

#include <array>
#include <cstring>
#include <string>

namespace corvane {
namespace {

constexpr REGSAM kNativeView = KEY_READ;                  // 0x20019
constexpr REGSAM kThirtyTwoBitView = KEY_READ | KEY_WOW64_32KEY;  // 0x20219
constexpr DWORD kBufferSize = 260;

struct ViewValue {
  std::optional<std::string> text;
  LONG unreadable = ERROR_SUCCESS;
};

// A key or value that is not there is an answer; any other failure is not, and must not pass
// for a missing setting or for two views that disagree.
bool Unreadable(LONG status) { return status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND; }

ViewValue ReadView(const char* key, const char* valueName, REGSAM view) {
  ViewValue result;
  HKEY handle = nullptr;
  if (const LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, view, &handle); status != ERROR_SUCCESS) {
    if (Unreadable(status)) result.unreadable = status;
    return result;
  }
  std::array<char, kBufferSize> buffer{};
  DWORD size = kBufferSize - 1;  // at most 259 bytes; longer values are treated as absent
  DWORD type = 0;
  const LONG status = RegQueryValueExA(handle, valueName, nullptr, &type,
                                       reinterpret_cast<BYTE*>(buffer.data()), &size);
  RegCloseKey(handle);
  if (Unreadable(status) && status != ERROR_MORE_DATA) result.unreadable = status;
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return result;
  if (size > 0 && buffer[size - 1] != '\0') return result;
  // Expandable strings are used as stored: environment references are not expanded.
  result.text = std::string(buffer.data());
  return result;
}

}  // namespace

LocationSetting ReadLocationSetting(const char* key, const char* valueName) {
  LocationSetting setting;
  const ViewValue native = ReadView(key, valueName, kNativeView);
  const ViewValue thirtyTwo = ReadView(key, valueName, kThirtyTwoBitView);
  if (native.unreadable != ERROR_SUCCESS || thirtyTwo.unreadable != ERROR_SUCCESS) {
    setting.unreadable = native.unreadable != ERROR_SUCCESS ? native.unreadable : thirtyTwo.unreadable;
    return setting;
  }
  const ViewValue& chosen = native.text ? native : thirtyTwo;
  if (chosen.text) setting.value = cvplat::ToUtf16(*chosen.text);
  if (!native.text && !thirtyTwo.text) {
    setting.missing = true;
  } else if (native.text != thirtyTwo.text) {  // a value in one view only is a difference too
    setting.conflict = true;
  }
  return setting;
}

std::u16string UnreadableRegistry(LONG status) {
  std::string reason;
  if (status == ERROR_OUTOFMEMORY) {
    reason = "memory ran out";
  } else {
    const cvplat::RegistryFileState file = cvplat::InspectRegistryFile();
    if (file.status != ERROR_SUCCESS) {
      reason = file.line != 0 ? "line " + std::to_string(file.line) + ": " + file.reason : file.reason;
    } else if (status == ERROR_ACCESS_DENIED) {
      reason = "access is denied";
    } else {
      reason = "system error " + std::to_string(status);  // gone by now: a passing failure of the disk
    }
  }
  return cvplat::ToUtf16("The registry cannot be read (" + reason + "), so the ZEL Data Directory is not known.");
}

}  // namespace corvane
