/*
 * Keeps registry keys in one sorted map from folded full path to key, so looking up a path in any
 * casing comes down to one map search. Ensure is the route by which keys enter the map, and
 * EraseBelow is the route by which they leave it. The built-in keys are put in by the constructor
 * and restored after each erase, which keeps them present between calls.
 */
#include "registry_tree.h"

#include <array>

namespace cvplat::registry_detail {

namespace {
const std::array<KeyPath, 6>& BuiltInKeys() {
  static const std::array<KeyPath, 6> keys = {
      KeyPath{std::string(kLocalMachine)},
      KeyPath{std::string(kCurrentUser)},
      KeyPath{std::string(kLocalMachine), std::string(kSoftware)},
      KeyPath{std::string(kLocalMachine), std::string(kSoftware), std::string(kClasses)},
      KeyPath{std::string(kLocalMachine), std::string(kSoftware), std::string(kWow64Node)},
      KeyPath{std::string(kLocalMachine), std::string(kSoftware), std::string(kClasses),
              std::string(kWow64Node)},
  };
  return keys;
}

bool IsRoot(std::string_view segment) {
  return EqualsNoCase(segment, kLocalMachine) || EqualsNoCase(segment, kCurrentUser);
}
}  // namespace

// The result points into the values vector, so adding or deleting a value on this key can
// invalidate it. SetValue uses it at once, before any change to the vector.
RegistryValue* RegistryKey::FindValue(std::string_view name) {
  for (RegistryValue& value : values) {
    if (EqualsNoCase(value.name, name)) return &value;
  }
  return nullptr;
}

void RegistryKey::SetValue(std::string_view name, DWORD type, std::vector<BYTE> data) {
  if (RegistryValue* existing = FindValue(name)) {
    existing->type = type;
    existing->data = std::move(data);
    return;
  }
  values.push_back(RegistryValue{std::string(name), type, std::move(data)});
}

bool RegistryKey::DeleteValue(std::string_view name) {
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (EqualsNoCase(it->name, name)) {
      values.erase(it);
      return true;
    }
  }
  return false;
}

RegistryTree::RegistryTree() {
  EnsureBuiltIns();
}

void RegistryTree::EnsureBuiltIns() {
  for (const KeyPath& path : BuiltInKeys()) Ensure(path);
}

RegistryKey* RegistryTree::Find(const KeyPath& path) {
  const auto it = keys_.find(FoldedKey(path));
  return it == keys_.end() ? nullptr : &it->second;
}

// Walks from the root down, creating what is missing. Each candidate extends the stored spelling
// of its parent, so with "Software" in the map, a request for "SOFTWARE\Foo" below it creates a
// key whose path reads "Software\Foo". The returned pointer survives later insertions, because map
// nodes do not move.
std::pair<RegistryKey*, bool> RegistryTree::Ensure(const KeyPath& path) {
  if (path.empty() || !IsRoot(path[0])) return {nullptr, false};
  RegistryKey* key = nullptr;
  bool created = false;
  KeyPath spelled;
  for (const std::string& segment : path) {
    KeyPath candidate = spelled;
    candidate.push_back(segment);
    const auto [it, inserted] = keys_.try_emplace(FoldedKey(candidate));
    if (inserted) {
      it->second.path = std::move(candidate);
      created = true;
    }
    key = &it->second;
    spelled = key->path;
  }
  return {key, created};
}

// Starts at the first entry not less than the path and stops at the first one that no longer
// begins with it. For "a", the entries "a", "a b" and "a\c" are visited, and "a b" is skipped as a
// mere neighbour.
void RegistryTree::EraseBelow(const std::string& foldedPath, bool includingSelf) {
  const std::string prefix = foldedPath + '\\';
  for (auto it = keys_.lower_bound(foldedPath); it != keys_.end();) {
    const bool isSelf = it->first == foldedPath;
    const bool isBelow = it->first.compare(0, prefix.size(), prefix) == 0;
    if (!isSelf && !isBelow) {
      // Keys sharing the path as a plain text prefix ("a b" after "a") may sort in between.
      if (it->first.compare(0, foldedPath.size(), foldedPath) != 0) break;
      ++it;
      continue;
    }
    if (isSelf && !includingSelf) {
      ++it;
      continue;
    }
    it = keys_.erase(it);
  }
  // The erased range may have held built-in keys, so they are recreated here; those still present
  // keep their values.
  EnsureBuiltIns();
}

void RegistryTree::EraseTree(const KeyPath& path) {
  EraseBelow(FoldedKey(path), true);
}

// Values go first, through Find, since EraseBelow with false leaves the key's own entry untouched.
// A path that is not in the map passes through without error.
void RegistryTree::Clear(const KeyPath& path) {
  if (RegistryKey* key = Find(path)) key->values.clear();
  EraseBelow(FoldedKey(path), false);
}

bool RegistryTree::IsBuiltIn(const KeyPath& path) {
  const std::string folded = FoldedKey(path);
  for (const KeyPath& builtIn : BuiltInKeys()) {
    if (FoldedKey(builtIn) == folded) return true;
  }
  return false;
}

}  // namespace cvplat::registry_detail
