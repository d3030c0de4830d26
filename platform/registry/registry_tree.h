// The in-memory registry: a tree of keys below the two roots, each key with its values in
// insertion order. Lookups by name ignore letter case and cost the length of the name, so a
// file's size alone bounds the work of reading it and of opening any key in it.
#pragma once

#include <platform/types.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "registry_path.h"

namespace cvplat::registry_detail {

// Deepest key the registry holds, counting the root: deeper paths are refused on creation and a
// file holding one is malformed. The bound also keeps the tree's recursive copy and teardown
// within a small stack.
inline constexpr std::size_t kMaxKeyDepth = 512;
// Longest value name, in UTF-16 units as the platform counts them.
inline constexpr std::size_t kMaxValueNameLength = 16383;

bool IsValidValueName(std::string_view name);

struct RegistryValue {
  std::string name;  // empty for the default value
  DWORD type = 0;
  std::vector<BYTE> data;
};

class RegistryKey {
 public:
  using Children = std::map<std::string, std::unique_ptr<RegistryKey>, std::less<>>;

  explicit RegistryKey(std::string name) : name_(std::move(name)) {}
  RegistryKey(const RegistryKey& other);
  RegistryKey& operator=(const RegistryKey&) = delete;

  const std::string& name() const { return name_; }  // spelled as at creation
  const std::vector<RegistryValue>& values() const { return values_; }
  const Children& children() const { return children_; }

  const RegistryValue* FindValue(std::string_view name) const;
  // Replaces the data of an existing value (keeping its spelling) or appends a new one. Leaves
  // the key as it was when it throws.
  void SetValue(std::string_view name, DWORD type, std::vector<BYTE> data);
  bool DeleteValue(std::string_view name);
  void ClearValues() noexcept;

  RegistryKey* Child(std::string_view name);
  const RegistryKey* Child(std::string_view name) const;
  // Adds a sub-key built elsewhere under its folded name; the name must be new.
  RegistryKey* Adopt(std::unique_ptr<RegistryKey> child);
  void RemoveChild(std::string_view name) noexcept;
  void ClearChildren() noexcept { children_.clear(); }

 private:
  std::string name_;
  std::vector<RegistryValue> values_;
  std::unordered_map<std::string, std::size_t> valueIndex_;  // folded name -> position
  Children children_;
};

class RegistryTree {
 public:
  // Starts with the keys every machine has; they cannot be deleted.
  RegistryTree();
  RegistryTree(const RegistryTree& other) = default;
  RegistryTree& operator=(const RegistryTree&) = delete;

  RegistryKey* Find(const KeyPath& path);
  const RegistryKey* Find(const KeyPath& path) const;
  // Creates `path` and any missing parent. Existing segments keep their stored spelling. The
  // root must be HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER and the path no deeper than
  // kMaxKeyDepth. Returns the key (nullptr for a bad root or depth) and whether anything was
  // created; a failure, even by an exception, leaves the tree as it was.
  std::pair<RegistryKey*, bool> Ensure(const KeyPath& path);
  // Removes the key and all keys below it; the built-in keys come back empty.
  void EraseTree(const KeyPath& path);
  // Removes the values and sub-keys of the key, keeping the key itself.
  void Clear(const KeyPath& path);

  // Built-in keys always exist, so they need no section of their own in the file.
  static bool IsBuiltIn(const KeyPath& path);
  static bool IsBuiltIn(std::string_view joinedPath);

  const RegistryKey& localMachine() const { return localMachine_; }
  const RegistryKey& currentUser() const { return currentUser_; }

 private:
  RegistryKey* Root(std::string_view name);
  const RegistryKey* Root(std::string_view name) const;
  void EnsureBuiltIns();

  RegistryKey localMachine_;
  RegistryKey currentUser_;
};

}  // namespace cvplat::registry_detail
