/*
 * Opens a key under HKEY_LOCAL_MACHINE in the requested view, reads one value into a fixed buffer
 * and hands it out only if it is terminated and not empty.
 */
#include "installer/registry_text.h"

#include <array>
#include <cstring>

namespace pelmora {
namespace {
constexpr DWORD kRegistryBufferSize = 260;
}

bool ReadRegistryText(RegistryView view, const char* key, const char* name, std::string* text) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | static_cast<REGSAM>(view), &handle) !=
      ERROR_SUCCESS) {
    return false;
  }
  // Zero-filled, so a shorter value stored without its NUL still ends properly.
  std::array<char, kRegistryBufferSize> buffer{};
  DWORD size = kRegistryBufferSize;
  const LONG status =
      RegQueryValueExA(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size);
  RegCloseKey(handle);
  // A value over 260 bytes ends here too, with ERROR_MORE_DATA.
  if (status != ERROR_SUCCESS) return false;
  // A value filling the whole buffer without a NUL has no end we could trust.
  const void* end = std::memchr(buffer.data(), '\0', buffer.size());
  if (end == nullptr || buffer[0] == '\0') return false;
  *text = buffer.data();
  return true;
}

}  // namespace pelmora
