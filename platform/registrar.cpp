/*
 * Writes, reads, creates and deletes registry keys and string values through the Reg* calls. Each
 * function opens its own handle in the requested view and closes it before returning, so callers
 * manage no handles. The writing and deleting functions return the status code, while the reader
 * turns every failure into an empty optional.
 */
#include <platform/registrar.h>

#include <new>

namespace cvplat {

LONG SetRegistryString(HKEY root, REGSAM view, const std::string& key, const char* name,
                       const std::string& value) {
  HKEY handle = nullptr;
  LONG status = RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return status;
  // The stored size includes the terminator: "abc" is written as 4 bytes.
  status = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
  return status;
}

LONG CreateRegistryKey(HKEY root, REGSAM view, const std::string& key) {
  HKEY handle = nullptr;
  const LONG status =
      RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle, nullptr);
  if (status == ERROR_SUCCESS) RegCloseKey(handle);
  return status;
}

LONG DeleteRegistryTree(HKEY root, REGSAM view, const std::string& key) {
  HKEY base = nullptr;
  // RegDeleteTreeA has no view parameter, so the view is attached to a handle on the root first.
  LONG status = RegOpenKeyExA(root, nullptr, 0, KEY_ALL_ACCESS | view, &base);
  if (status != ERROR_SUCCESS) return status;
  status = RegDeleteTreeA(base, key.c_str());
  RegCloseKey(base);
  // A missing tree counts as deleted, so the call can be repeated.
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

std::optional<std::string> GetRegistryString(HKEY root, REGSAM view, const std::string& key,
                                             const char* name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | view, &handle) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  LONG status = RegQueryValueExA(handle, name, nullptr, &type, nullptr, &size);
  std::string value;
  if (status == ERROR_SUCCESS && type == REG_SZ) {
    value.resize(size);
    // The first query gave only type and size. If the value grew since, this one fails with
    // ERROR_MORE_DATA; the type is tested again below because it may have changed too.
    status = RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    value.resize(size);
  }
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

}  // namespace cvplat
