/*
 * Implements lookup, creation and removal of registry keys and their values. A path is resolved
 * from one of the two roots with one child map lookup per segment; the maps use folded names,
 * while the key and value objects keep the spelling they were given. Each key pairs a vector of
 * values with an index of positions in it, so a method that changes one must keep the other in
 * step. The tree's constructor and both its removal methods end by restoring the built-in keys.
 * Removal destroys key objects, so pointers to them must not be kept across it.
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

bool EqualsPath(const KeyPath& a, const KeyPath& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!EqualsNoCase(a[i], b[i])) return false;
  }
  return true;
}
}  // namespace

// Counts lead bytes and skips continuation bytes (binary 10xxxxxx). The two-byte sequence C3 A9
// gives one unit; F0 9F 98 80 gives two, because its lead byte passes both tests. An empty name
// counts zero and is accepted, as the default value needs.
bool IsValidValueName(std::string_view name) {
  // UTF-16 units: one per sequence, two for the four-byte sequences beyond the BMP.
  std::size_t units = 0;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;
  }
  return units <= kMaxValueNameLength;
}

// ---- RegistryKey ----

RegistryKey::RegistryKey(const RegistryKey& other)
    : name_(other.name_), values_(other.values_), valueIndex_(other.valueIndex_) {
  // The children are unique_ptrs, so each subtree is cloned recursively. The source map is already
  // sorted, which makes the end the right hint for every insertion. The value index can be copied
  // as it is because it holds positions, not pointers.
  for (const auto& [folded, child] : other.children_) {
    children_.emplace_hint(children_.end(), folded, std::make_unique<RegistryKey>(*child));
  }
}

const RegistryValue* RegistryKey::FindValue(std::string_view name) const {
  const auto it = valueIndex_.find(FoldCase(name));
  return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

void RegistryKey::SetValue(std::string_view name, DWORD type, std::vector<BYTE> data) {
  std::string folded = FoldCase(name);
  if (const auto it = valueIndex_.find(folded); it != valueIndex_.end()) {
    RegistryValue& existing = values_[it->second];
    existing.type = type;
    existing.data = std::move(data);
    return;
  }
  RegistryValue value{std::string(name), type, std::move(data)};
  // Room is made first (geometrically), so the push_back below can no longer throw.
  if (values_.size() == values_.capacity()) values_.reserve(values_.size() * 2 + 4);
  // This insertion can still throw, so it comes before the push_back: on failure values_ holds the
  // same elements as before. The current size is the position the new value is about to take.
  valueIndex_.emplace(std::move(folded), values_.size());
  values_.push_back(std::move(value));
}

bool RegistryKey::DeleteValue(std::string_view name) {
  const auto it = valueIndex_.find(FoldCase(name));
  if (it == valueIndex_.end()) return false;
  const std::size_t position = it->second;
  valueIndex_.erase(it);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(position));
  // Erasing from the vector moves later values down by one, so their positions must follow. With
  // A, B, C at 0, 1, 2, deleting A leaves B at 0 and C at 1.
  for (auto& [folded, index] : valueIndex_) {
    if (index > position) --index;
  }
  return true;
}

void RegistryKey::ClearValues() noexcept {
  values_.clear();
  valueIndex_.clear();
}

RegistryKey* RegistryKey::Child(std::string_view name) {
  const auto it = children_.find(FoldCase(name));
  return it == children_.end() ? nullptr : it->second.get();
}

const RegistryKey* RegistryKey::Child(std::string_view name) const {
  const auto it = children_.find(FoldCase(name));
  return it == children_.end() ? nullptr : it->second.get();
}

RegistryKey* RegistryKey::Adopt(std::unique_ptr<RegistryKey> child) {
  // Taken before the move, which empties `child`. The pointer stays usable because the map owns
  // the key from then on; with a name already present, emplace would keep the old entry instead.
  RegistryKey* adopted = child.get();
  children_.emplace(FoldCase(child->name()), std::move(child));
  return adopted;
}

void RegistryKey::RemoveChild(std::string_view name) noexcept {
  // Folding ASCII in place on a copy could throw; compare instead against the stored keys.
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (EqualsNoCase(it->first, name)) {
      children_.erase(it);
      return;
    }
  }
}

// ---- RegistryTree ----

RegistryTree::RegistryTree()
    : localMachine_(std::string(kLocalMachine)), currentUser_(std::string(kCurrentUser)) {
  EnsureBuiltIns();
}

void RegistryTree::EnsureBuiltIns() {
  for (const KeyPath& path : BuiltInKeys()) Ensure(path);
}

RegistryKey* RegistryTree::Root(std::string_view name) {
  if (EqualsNoCase(name, kLocalMachine)) return &localMachine_;
  if (EqualsNoCase(name, kCurrentUser)) return &currentUser_;
  return nullptr;
}

const RegistryKey* RegistryTree::Root(std::string_view name) const {
  return const_cast<RegistryTree*>(this)->Root(name);
}

const RegistryKey* RegistryTree::Find(const KeyPath& path) const {
  if (path.empty()) return nullptr;
  const RegistryKey* key = Root(path[0]);
  for (std::size_t i = 1; key != nullptr && i < path.size(); ++i) key = key->Child(path[i]);
  return key;
}

RegistryKey* RegistryTree::Find(const KeyPath& path) {
  return const_cast<RegistryKey*>(std::as_const(*this).Find(path));
}

std::pair<RegistryKey*, bool> RegistryTree::Ensure(const KeyPath& path) {
  if (path.empty() || path.size() > kMaxKeyDepth) return {nullptr, false};
  RegistryKey* key = Root(path[0]);
  if (key == nullptr) return {nullptr, false};
  std::size_t i = 1;
  for (; i < path.size(); ++i) {
    RegistryKey* child = key->Child(path[i]);
    if (child == nullptr) break;
    key = child;
  }
  if (i == path.size()) return {key, false};
  // The missing part is built on its own and attached in one step that cannot throw once the
  // map node exists, so an allocation failure leaves the tree untouched.
  auto branch = std::make_unique<RegistryKey>(path[i]);
  RegistryKey* tip = branch.get();
  for (std::size_t j = i + 1; j < path.size(); ++j) {
    tip = tip->Adopt(std::make_unique<RegistryKey>(path[j]));
  }
  key->Adopt(std::move(branch));
  return {tip, true};
}

void RegistryTree::EraseTree(const KeyPath& path) {
  // A root is a member of the tree and cannot be removed, so it is only emptied. An empty path
  // finds no key and removes nothing.
  if (path.size() < 2) {
    Clear(path);
    return;
  }
  const KeyPath parentPath(path.begin(), path.end() - 1);
  if (RegistryKey* parent = Find(parentPath)) parent->RemoveChild(path.back());
  // The erased key may be built-in or the parent of built-in keys; Ensure recreates whichever are
  // missing and leaves the others alone.
  EnsureBuiltIns();
}

void RegistryTree::Clear(const KeyPath& path) {
  if (RegistryKey* key = Find(path)) {
    key->ClearValues();
    key->ClearChildren();
  }
  EnsureBuiltIns();
}

bool RegistryTree::IsBuiltIn(const KeyPath& path) {
  for (const KeyPath& builtIn : BuiltInKeys()) {
    if (EqualsPath(builtIn, path)) return true;
  }
  return false;
}

}  // namespace cvplat::registry_detail

namespace cvplat::registry_detail {

bool RegistryTree::IsBuiltIn(std::string_view joinedPath) {
  for (const KeyPath& builtIn : BuiltInKeys()) {
    if (EqualsNoCase(JoinPath(builtIn), joinedPath)) return true;
  }
  return false;
}

}  // namespace cvplat::registry_detail
