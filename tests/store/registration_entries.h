// What the library's registration writes, entry by entry, and how to read an entry back. The
// library registered is the test program itself, which links the library's objects.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_ids.h>
#include <platform/guid.h>
#include <platform/registry.h>
#include <platform/type_library_model.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "store/class_table.h"
#include "store/type_library_description.h"

namespace registration_testing {

// A string value under HKEY_CLASSES_ROOT in one view; nullopt when the key or value is missing.
inline std::optional<std::string> ReadClassesValue(REGSAM view, const std::string& key, const char* name = nullptr) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | view, &handle) != ERROR_SUCCESS) return std::nullopt;
  // A value longer than this buffer makes the query fail with ERROR_MORE_DATA, so it comes back as
  // nullopt, the same as a missing one.
  char buffer[1024] = {};
  DWORD size = sizeof buffer;
  DWORD type = 0;
  // A null name reads the key's default value, which is how most entries below are stored.
  const LONG status = RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(handle);
  // The type must be REG_SZ exactly: the same text stored as REG_EXPAND_SZ reads as nullopt and so
  // fails a comparison.
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::string(buffer);
}

// Tells a removed key from one that merely lost its values, which ReadClassesValue reports alike.
// Any failure to open counts as absent.
inline bool KeyExists(REGSAM view, const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | view, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

inline std::string SelfPath() {
  char path[4096];
  // readlink adds no terminator, so the string is built from the returned length. On failure the
  // result is an empty string.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return std::string(path, n > 0 ? static_cast<size_t>(n) : 0);
}

// One value that should be in the registry. A null name means the key's default value; the pointer
// is not owned, so it must outlive the entry, as the string literals used here do.
struct Expected {
  REGSAM view;
  std::string key;
  const char* name;
  std::string value;
};

// Every key and value registration writes for one class.
inline std::vector<Expected> EntriesOf(const corvane::ClassInfo& info) {
  // For the name ZelDriverSession the strings are "ZelDriverSession Class",
  // "Corvane.ZelDriverSession.1" and "Corvane.ZelDriverSession".
  const std::string name = info.name;
  const std::string description = name + " Class";
  const std::string clsid = cvplat::GuidToString(*info.clsid);
  const std::string versioned = "Corvane." + name + ".1";
  const std::string independent = "Corvane." + name;
  std::vector<Expected> entries;
  // The program identifiers are expected in both views, but the class key below only in the 64-bit
  // one. That makes 2 * 5 + 6 = 16 entries per class.
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    entries.push_back({view, versioned, nullptr, description});
    entries.push_back({view, versioned + "\\CLSID", nullptr, clsid});
    entries.push_back({view, independent, nullptr, description});
    entries.push_back({view, independent + "\\CLSID", nullptr, clsid});
    entries.push_back({view, independent + "\\CurVer", nullptr, versioned});
  }
  const std::string classKey = "CLSID\\" + clsid;
  entries.push_back({KEY_WOW64_64KEY, classKey, nullptr, description});
  entries.push_back({KEY_WOW64_64KEY, classKey + "\\ProgID", nullptr, versioned});
  entries.push_back({KEY_WOW64_64KEY, classKey + "\\VersionIndependentProgID", nullptr, independent});
  entries.push_back({KEY_WOW64_64KEY, classKey + "\\InprocServer32", nullptr, SelfPath()});
  entries.push_back({KEY_WOW64_64KEY, classKey + "\\InprocServer32", "ThreadingModel", "Apartment"});
  entries.push_back({KEY_WOW64_64KEY, classKey + "\\TypeLib", nullptr, cvplat::GuidToString(LIBID_CORVANELib)});
  return entries;
}

// Every value the type library's registration writes: its version key in both views and the key
// of each interface it describes.
inline std::vector<Expected> TypeLibraryEntries() {
  const std::string self = SelfPath();
  const std::string libid = cvplat::GuidToString(LIBID_CORVANELib);
  // 1.6 is the library version and 409 below the hexadecimal language id, the same numbers the
  // tests pass to LoadRegTypeLib.
  const std::string version = "TypeLib\\" + libid + "\\1.6";
  std::vector<Expected> entries;
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    entries.push_back({view, version, nullptr, "CORVANELib"});
    entries.push_back({view, version + "\\409\\win64", nullptr, self});
    entries.push_back({view, version + "\\FLAGS", nullptr, "0"});
    // The folder is the path up to its last slash, without it: "/a/b/tests" gives "/a/b".
    entries.push_back({view, version + "\\HELPDIR", nullptr, self.substr(0, self.rfind('/'))});
  }
  // Four entries per interface, in the 64-bit view only. The names are copied into the entries, so
  // these do not depend on the model after the loop.
  for (const cvplat::TypeLibInterface& itf : corvane::DescribeTypeLibrary().interfaces) {
    const std::string key = "Interface\\" + cvplat::GuidToString(itf.iid);
    entries.push_back({KEY_WOW64_64KEY, key, nullptr, itf.name});
    entries.push_back({KEY_WOW64_64KEY, key + "\\TypeLib", nullptr, libid});
    entries.push_back({KEY_WOW64_64KEY, key + "\\TypeLib", "Version", "1.6"});
    entries.push_back({KEY_WOW64_64KEY, key + "\\ProxyStubClsid32", nullptr, "{00020424-0000-0000-C000-000000000046}"});
  }
  return entries;
}

// Everything the library's registration writes.
inline std::vector<Expected> RegistrationEntries() {
  // With the 30 interfaces and 28 classes the server tests assert, this comes to 8 + 30 * 4 + 28 *
  // 16 = 576 entries.
  std::vector<Expected> entries = TypeLibraryEntries();
  for (const corvane::ClassInfo& info : corvane::Classes()) {
    const std::vector<Expected> own = EntriesOf(info);
    entries.insert(entries.end(), own.begin(), own.end());
  }
  return entries;
}

// A missing value is nullopt, which never equals a string, so an entry expected to be empty still
// has to exist.
inline bool Holds(const Expected& entry) {
  return ReadClassesValue(entry.view, entry.key, entry.name) == entry.value;
}

}  // namespace registration_testing
