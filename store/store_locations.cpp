#include "store/store_locations.h"

#include <platform/registry.h>
#include <platform/text.h>

#include <sys/stat.h>

#include <array>
#include <cstring>

namespace corvane {
namespace {

constexpr REGSAM kNativeView = KEY_READ;                  // 0x20019
constexpr REGSAM kThirtyTwoBitView = KEY_READ | KEY_WOW64_32KEY;  // 0x20219
constexpr DWORD kBufferSize = 260;

struct ViewValue {
  std::optional<std::string> text;
  bool exists = false;
};

ViewValue ReadView(const char* key, const char* valueName, REGSAM view) {
  ViewValue result;
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, view, &handle) != ERROR_SUCCESS) return result;
  std::array<char, kBufferSize> buffer{};
  DWORD size = kBufferSize - 1;  // at most 259 bytes; longer values are treated as absent
  DWORD type = 0;
  const LONG status = RegQueryValueExA(handle, valueName, nullptr, &type,
                                       reinterpret_cast<BYTE*>(buffer.data()), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return result;
  if (size > 0 && buffer[size - 1] != '\0') return result;
  // Expandable strings are used as stored: environment references are not expanded.
  result.text = std::string(buffer.data());
  struct stat info {};
  result.exists = !result.text->empty() && ::stat(result.text->c_str(), &info) == 0;
  return result;
}

}  // namespace

LocationSetting ReadLocationSetting(const char* key, const char* valueName) {
  LocationSetting setting;
  const ViewValue native = ReadView(key, valueName, kNativeView);
  const ViewValue thirtyTwo = ReadView(key, valueName, kThirtyTwoBitView);
  const ViewValue& chosen = native.text ? native : thirtyTwo;
  if (chosen.text) setting.value = cvplat::ToUtf16(*chosen.text);
  if (!native.text && !thirtyTwo.text) {
    setting.missing = true;
  } else if (native.exists != thirtyTwo.exists || native.text != thirtyTwo.text) {
    setting.conflict = true;
  }
  return setting;
}

}  // namespace corvane
