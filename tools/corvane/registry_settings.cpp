#include "tools/corvane/registry_settings.h"

#include "tools/corvane/failure.h"

#include <cstdlib>
#include <filesystem>

namespace corvane_cli {
namespace {

std::optional<std::string> ReadView(const MachineSetting& setting, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, setting.key, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return std::nullopt;
  // The store reads at most 259 bytes; a longer value is as good as none to it, and so to us.
  char buffer[260] = {};
  DWORD size = sizeof buffer - 1;
  DWORD type = 0;
  const LONG status =
      RegQueryValueExA(key, setting.value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  if (size > 0 && buffer[size - 1] != '\0') return std::nullopt;
  return std::string(buffer);
}

std::string Status(LONG status) { return "registry status " + std::to_string(status); }

}  // namespace

std::optional<std::string> SettingViews::agreed() const {
  if (conflict() || missing() || native->empty()) return std::nullopt;
  return native;
}

SettingViews ReadSetting(const MachineSetting& setting) {
  return {ReadView(setting, KEY_WOW64_64KEY), ReadView(setting, KEY_WOW64_32KEY)};
}

void WriteSetting(const MachineSetting& setting, const std::string& value) {
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, setting.key, 0, nullptr, 0, KEY_WRITE | view, nullptr, &key,
                                  nullptr);
    if (status == ERROR_SUCCESS) {
      status = RegSetValueExA(key, setting.value, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>(value.size() + 1));
      RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS)
      throw CommandFailure(std::string("cannot write ") + setting.value + " into the registry file " + RegistryFile() +
                           ": " + Status(status));
  }
}

std::string RegistryFile() {
  const char* configured = std::getenv("CORVANE_REGISTRY");
  return (configured && *configured) ? configured : cvplat::kDefaultRegistryFile;
}

Json DescribeSetting(const SettingViews& views, bool isFolder) {
  Json description = Json::object();
  description["64-bit view"] = views.native ? Json(*views.native) : Json(nullptr);
  description["32-bit view"] = views.wow32 ? Json(*views.wow32) : Json(nullptr);
  std::string state;
  if (views.missing()) {
    state = "missing: neither registry view names it";
  } else if (views.conflict()) {
    state = "conflict: the 64-bit and 32-bit registry views differ, so the store refuses to use it";
  } else if (views.native->empty()) {
    state = "missing: both registry views hold an empty value";
  } else {
    std::error_code error;
    const auto status = std::filesystem::status(*views.native, error);
    if (!std::filesystem::exists(status)) {
      state = isFolder ? "set, but the folder does not exist" : "set, but the file does not exist yet";
    } else if (isFolder != std::filesystem::is_directory(status)) {
      state = isFolder ? "set, but it is not a folder" : "set, but it is a folder, not a file";
    } else {
      state = "ok";
    }
  }
  description["State"] = state;
  return description;
}

}  // namespace corvane_cli
