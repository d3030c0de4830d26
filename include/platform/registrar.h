// The steps registration code is made of: string values, empty keys and whole trees under a root
// key, in one registry view; the keys of an in-process server's class; and the checks that say
// what of a registration is missing.
#pragma once

#include <platform/guid.h>
#include <platform/registry.h>
#include <platform/typeinfo.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cvplat {

// Sets a string value (the key's default value when name is null), creating the key.
LONG SetRegistryString(HKEY root, REGSAM view, const std::string& key, const char* name,
                       const std::string& value);
// The status, unless it says memory ran out: that throws std::bad_alloc.
LONG ThrowIfOutOfMemory(LONG status);
LONG CreateRegistryKey(HKEY root, REGSAM view, const std::string& key);
// Removes a key and everything below it; a key that is not there is already removed.
LONG DeleteRegistryTree(HKEY root, REGSAM view, const std::string& key);
// A string value; nullopt when the key or the value is missing or not a string. Memory running
// out throws std::bad_alloc: it must not pass for a missing value, which registration would take
// for "nothing to do".
std::optional<std::string> GetRegistryString(HKEY root, REGSAM view, const std::string& key,
                                             const char* name);

// A class served by an in-process library, as its registration names it.
struct ServerClass {
  std::string name;               // e.g. "ZelSession"; its keys' description is name + " Class"
  CLSID clsid;
  std::string progId;             // versioned, e.g. "Vendor.ZelSession.1"
  std::string independentProgId;  // e.g. "Vendor.ZelSession"
  GUID typeLib;
};

// Writes the class's keys under HKEY_CLASSES_ROOT for a 64-bit library `module`: the ProgIDs,
// which both registry views share, in both; the class key, rewritten whole so that nothing stale
// survives below it, in the native view only, where a 64-bit loader looks. Stops at the first
// failure; run it inside a RegistryBatch to make it all or nothing.
LONG RegisterServerClass(const ServerClass& entry, const std::string& module);
LONG UnregisterServerClass(const ServerClass& entry);

// What a check of a registration found: how many of its entries it looked at and, in words,
// those that are missing or name another file.
struct RegistrationGaps {
  std::size_t checked = 0;
  std::vector<std::string> missing;
};
// Three entries: each ProgID in both views, and the class key served by `module`.
void CheckServerClass(const ServerClass& entry, const std::string& module, RegistrationGaps& gaps);
// One entry for the library's version key naming `path` in both views, one per interface.
void CheckTypeLibRegistration(ITypeLib* library, const std::string& path, RegistrationGaps& gaps);

}  // namespace cvplat
