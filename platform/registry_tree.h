// The in-memory registry: every key by full path, each with its values in insertion order.
#pragma once

#include <platform/types.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "registry_path.h"

namespace cvplat::registry_detail {

struct RegistryValue {
  std::string name;  // empty for the default value
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct RegistryKey {
  KeyPath path;  // spelled as at creation
  std::vector<RegistryValue> values;

  RegistryValue* FindValue(std::string_view name);
  // Replaces the data of an existing value (keeping its spelling) or appends a new one.
  void SetValue(std::string_view name, DWORD type, std::vector<BYTE> data);
  bool DeleteValue(std::string_view name);
};

class RegistryTree {
 public:
  // Starts with the keys every machine has; they cannot be deleted.
  RegistryTree();

  RegistryKey* Find(const KeyPath& path);
  // Creates `path` and any missing parent. Existing segments keep their stored spelling. The
  // root must be HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER. Returns the key (nullptr for a bad
  // root) and whether anything was created.
  std::pair<RegistryKey*, bool> Ensure(const KeyPath& path);
  // Removes the key and all keys below it; the built-in keys come back empty.
  void EraseTree(const KeyPath& path);
  // Removes the values and sub-keys of the key, keeping the key itself.
  void Clear(const KeyPath& path);

  // Built-in keys always exist, so they need no section of their own in the file.
  static bool IsBuiltIn(const KeyPath& path);

  // Ordered by folded path, so a parent always precedes its children.
  const std::map<std::string, RegistryKey>& Keys() const { return keys_; }

 private:
  void EnsureBuiltIns();
  void EraseBelow(const std::string& foldedPath, bool includingSelf);

  std::map<std::string, RegistryKey> keys_;
};

}  // namespace cvplat::registry_detail
