// The steps registration code is made of: string values, empty keys and whole trees under a root
// key, in one registry view.
#pragma once

#include <platform/registry.h>

#include <optional>
#include <string>

namespace cvplat {

// Sets a string value (the key's default value when name is null), creating the key.
LONG SetRegistryString(HKEY root, REGSAM view, const std::string& key, const char* name,
                       const std::string& value);
LONG CreateRegistryKey(HKEY root, REGSAM view, const std::string& key);
// Removes a key and everything below it; a key that is not there is already removed.
LONG DeleteRegistryTree(HKEY root, REGSAM view, const std::string& key);
// A string value; nullopt when the key or the value is missing or not a string.
std::optional<std::string> GetRegistryString(HKEY root, REGSAM view, const std::string& key,
                                             const char* name);

}  // namespace cvplat
