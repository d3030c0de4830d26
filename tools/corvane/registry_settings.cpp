/*
 * Reads and writes the machine settings in the 64-bit and 32-bit registry views, and puts their
 * state and the library's registration into words. ReadSetting gathers both views into a
 * SettingViews, whose tests for missing, conflicting and agreed values DescribeSetting builds on.
 * DescribeLibraryRegistration finds the loaded library, loads its type library and has each class
 * in it checked against the registry. A CommandFailure on that last path becomes part of the
 * description instead of reaching the caller.
 */
#include "tools/corvane/registry_settings.h"

#include "tools/corvane/failure.h"
#include "tools/corvane/json_key.h"

#include <platform/bstr_string.h>
#include <platform/registrar.h>
#include <platform/runtime.h>
#include <platform/text.h>
#include <platform/typeinfo.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>

namespace corvane_cli {
namespace {

// A missing key, a missing value, a value that is not text and one that is too long all give
// nullopt. Only a key that fails to open for a reason other than being absent sets unreadable,
// which is otherwise left as it was.
std::optional<std::string> ReadView(const MachineSetting& setting, REGSAM view, LONG& unreadable) {
  HKEY key = nullptr;
  if (const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, setting.key, 0, KEY_READ | view, &key);
      opened != ERROR_SUCCESS) {
    if (opened != ERROR_FILE_NOT_FOUND) unreadable = opened;
    return std::nullopt;
  }
  // The store reads at most 259 bytes; a longer value is as good as none to it, and so to us.
  char buffer[260] = {};
  // The size counts the terminating zero, so the longest text that fits is 258 characters; one
  // more makes the query fail and the value counts as none.
  DWORD size = sizeof buffer - 1;
  DWORD type = 0;
  const LONG status =
      RegQueryValueExA(key, setting.value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  // Text stored without its terminating zero counts as no value; a value of no bytes at all passes
  // and reads as empty text.
  if (size > 0 && buffer[size - 1] != '\0') return std::nullopt;
  return std::string(buffer);
}

std::string Status(LONG status) { return "registry status " + std::to_string(status); }

}  // namespace

std::optional<std::string> SettingViews::agreed() const {
  // Once neither conflicting nor missing, both views hold the same value, so native can be read
  // without another test.
  if (conflict() || missing() || native->empty()) return std::nullopt;
  return native;
}

SettingViews ReadSetting(const MachineSetting& setting) {
  SettingViews views;
  // Both reads share one unreadable field: success in the second view does not clear an error from
  // the first, so one failing view is enough to make the setting unknown.
  views.native = ReadView(setting, KEY_WOW64_64KEY, views.unreadable);
  views.wow32 = ReadView(setting, KEY_WOW64_32KEY, views.unreadable);
  return views;
}

void WriteSetting(const MachineSetting& setting, const std::string& value) {
  // The 64-bit view comes first, and a failure there throws before the 32-bit view is touched.
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, setting.key, 0, nullptr, 0, KEY_WRITE | view, nullptr, &key,
                                  nullptr);
    if (status == ERROR_SUCCESS) {
      // The size includes the terminating zero, because ReadView rejects a value whose last byte
      // is not zero. The status is reused so that one test below covers both creating the key and
      // setting the value.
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
  // A variable that is set but empty counts as not set.
  return (configured && *configured) ? configured : cvplat::kDefaultRegistryFile;
}

Json DescribeSetting(const SettingViews& views, bool isFolder) {
  Json description = Json::object();
  description["view64"] = views.native ? Json(*views.native) : Json(nullptr);
  description["view32"] = views.wow32 ? Json(*views.wow32) : Json(nullptr);
  std::string state;
  // The order of these tests matters. Views that could not be read look missing as well, so
  // unreadable comes first; and native may be dereferenced further down only because missing and
  // conflicting views have been ruled out.
  if (views.unreadable != ERROR_SUCCESS) {
    state = "unknown: the registry file cannot be read";
  } else if (views.missing()) {
    state = "missing: neither registry view names it";
  } else if (views.conflict()) {
    state = "conflict: the 64-bit and 32-bit registry views differ, so the store refuses to use it";
  } else if (views.native->empty()) {
    state = "missing: both registry views hold an empty value";
  } else {
    std::error_code error;
    // The overload with an error code does not throw, so a path that cannot be examined still ends
    // up as a state in words.
    const auto status = std::filesystem::status(*views.native, error);
    if (!std::filesystem::exists(status)) {
      state = isFolder ? "set, but the folder does not exist" : "set, but the file does not exist yet";
    } else if (isFolder != std::filesystem::is_directory(status)) {
      state = isFolder ? "set, but it is not a folder" : "set, but it is a folder, not a file";
    } else {
      state = "ok";
    }
  }
  description["state"] = state;
  return description;
}

std::string CorvaneLibrary() {
  // Asked of the loader by name: the anchor variable the tool refers to is copied into the tool
  // itself, so its address names the tool.
  void* handle = dlopen("libcorvane.so.1", RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD yields a handle only for a library already in the process, so nothing is loaded
  // just to answer the question; without a handle the path stays empty and the failure below is
  // thrown.
  link_map* map = nullptr;
  std::string path;
  if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
    char resolved[4096];
    // Symbolic links are followed to the real file; if that fails, the name the loader recorded is
    // used.
    path = realpath(map->l_name, resolved) ? resolved : map->l_name;
  }
  // Gives back the reference dlopen took. It comes after the path was copied, since the link map
  // belongs to the loader.
  if (handle) dlclose(handle);
  if (path.empty()) throw CommandFailure("cannot tell where the corvane library is; name it");
  return path;
}

std::string DescribeRegistryFile(const cvplat::RegistryFileState& file) {
  if (!file.exists) return "does not exist yet (nothing is set)";
  if (file.status == ERROR_SUCCESS) return "exists";
  if (file.line == 0) return file.reason;
  return "malformed at line " + std::to_string(file.line) + ": " + file.reason;
}

namespace {

// "Vendor.Class" for "Vendor.Class.1".
std::string WithoutVersion(const std::string& progId) {
  const std::size_t dot = progId.rfind('.');
  return dot == std::string::npos ? progId : progId.substr(0, dot);
}

// Checks each class the library's type library describes, under the ProgID the runtime knows it
// by, then the type library itself. Returns how many classes there were.
std::size_t CheckLibrary(ITypeLib* types, const std::string& library, cvplat::RegistrationGaps& gaps) {
  TLIBATTR* attr = nullptr;
  Check(types->GetLibAttr(&attr), "cannot read the type library of " + library);
  const GUID libid = attr->guid;
  types->ReleaseTLibAttr(attr);
  std::size_t classes = 0;
  for (UINT i = 0; i < types->GetTypeInfoCount(); ++i) {
    TYPEKIND kind{};
    ComPtr<ITypeInfo> info;
    TYPEATTR* typeAttr = nullptr;
    // Interfaces, enumerations and entries that cannot be read are passed over and not counted.
    if (FAILED(types->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS || FAILED(types->GetTypeInfo(i, info.put())) ||
        FAILED(info->GetTypeAttr(&typeAttr)))
      continue;
    // Copied out before the attributes are released, as the library's GUID was above.
    const CLSID clsid = typeAttr->guid;
    info->ReleaseTypeAttr(typeAttr);
    cvplat::Bstr name;
    types->GetDocumentation(static_cast<INT>(i), name.put(), nullptr, nullptr, nullptr);
    LPOLESTR progIdText = nullptr;
    // A class without a ProgID ends the whole check with a failure instead of counting as a gap,
    // so the caller reports the state as unknown.
    Check(ProgIDFromCLSID(clsid, &progIdText), "the class " + name.utf8() + " of " + library + " has no ProgID");
    const std::string progId = cvplat::ToUtf8(progIdText);
    CoTaskMemFree(progIdText);
    cvplat::CheckServerClass({name.utf8(), clsid, progId, WithoutVersion(progId), libid}, library, gaps);
    ++classes;
  }
  cvplat::CheckTypeLibRegistration(types, library, gaps);
  return classes;
}

}  // namespace

Json DescribeLibraryRegistration(bool registryReadable) {
  Json description = Json::object();
  try {
    const std::string library = CorvaneLibrary();
    // Stored before anything else can fail, so the handler below puts null here only when the
    // library itself was not found.
    description["library"] = library;
    if (!registryReadable) {
      description["state"] = "unknown: the registry file cannot be read";
      return description;
    }
    ComPtr<ITypeLib> types;
    Check(LoadTypeLib(cvplat::ToUtf16(library).c_str(), types.put()), "cannot load the type library of " + library);
    cvplat::RegistrationGaps gaps;
    const std::size_t classes = CheckLibrary(types.get(), library, gaps);
    // With 10 entries checked, 0 missing reads as registered, 10 as not registered and 3 as partly
    // registered; only that last case lists what is missing.
    if (gaps.missing.empty()) {
      description["state"] = "registered: " + std::to_string(classes) + " classes with their ProgIDs, and the type library";
    } else if (gaps.missing.size() == gaps.checked) {
      description["state"] = "not registered";
    } else {
      description["state"] = "partly registered: " + std::to_string(gaps.missing.size()) + " of " +
                             std::to_string(gaps.checked) + " entries are missing or name another file";
      description["missing"] = gaps.missing;
    }
  } catch (const CommandFailure& failure) {
    if (!description.contains("library")) description["library"] = nullptr;
    description["state"] = std::string("unknown: ") + OneLine(failure.what());
  }
  return description;
}

}  // namespace corvane_cli
