// The entries of a collection: elements in collation order of their keys.
//
// Each key's collation sort key is computed once, at insertion, so lookups compare plain byte
// strings instead of calling the collator per comparison; a caller that looks a key up more than
// once (Add checks, then inserts; a partner collection looks too) makes a SortedKey once and hands
// it to each step. Sequential positional access is served from a cursor that remembers the last
// position visited.
#pragma once

#include <platform/variant.h>

#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

// A key and its collation sort key, made together once.
struct SortedKey {
  explicit SortedKey(std::u16string key) : text(std::move(key)), sortKey(cvplat::CollationSortKey(text)) {}
  std::u16string text;
  std::string sortKey;
};

template <class Value>
class KeyedEntries {
 public:
  struct Entry {
    std::u16string key;
    Value value;
  };
  using Map = std::map<std::string, Entry>;
  using iterator = typename Map::iterator;
  using const_iterator = typename Map::const_iterator;

  std::size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  iterator begin() { return map_.begin(); }
  iterator end() { return map_.end(); }
  const_iterator begin() const { return map_.begin(); }
  const_iterator end() const { return map_.end(); }

  iterator Locate(std::u16string_view key) { return Locate(cvplat::CollationSortKey(key)); }
  iterator Locate(const SortedKey& key) { return Locate(key.sortKey); }
  Entry* Find(std::u16string_view key) { return EntryAt(Locate(key)); }
  Entry* Find(const SortedKey& key) { return EntryAt(Locate(key)); }
  bool Contains(const SortedKey& key) { return Find(key) != nullptr; }
  // The entry held under a sort key the caller has already (one of these entries' own keys,
  // perhaps of another collection), or null.
  const Entry* FindSorted(const std::string& sortKey) const {
    const auto it = map_.find(sortKey);
    return it == map_.end() ? nullptr : &it->second;
  }

  // The entry at a 0-based position in key order, or null.
  Entry* At(std::size_t position) {
    auto it = LocateAt(position);
    return it == map_.end() ? nullptr : &it->second;
  }
  iterator LocateAt(std::size_t position) {
    if (position >= map_.size()) return map_.end();
    if (!cursorValid_ || position < cursorPosition_ / 2) {
      cursor_ = map_.begin();
      cursorPosition_ = 0;
    }
    if (position >= cursorPosition_) {
      cursor_ = std::next(cursor_, static_cast<long>(position - cursorPosition_));
    } else {
      cursor_ = std::prev(cursor_, static_cast<long>(cursorPosition_ - position));
    }
    cursorPosition_ = position;
    cursorValid_ = true;
    return cursor_;
  }

  // Inserts under key; the caller has checked that the key is free.
  Entry& Insert(const SortedKey& key, Value value) {
    cursorValid_ = false;
    const auto at = AfterTheLast(key.sortKey) ? map_.end() : map_.lower_bound(key.sortKey);
    return map_.emplace_hint(at, key.sortKey, Entry{key.text, std::move(value)})->second;
  }

  // The values in key order, for reading in a range-for.
  class ValueRange {
   public:
    class Iterator {
     public:
      explicit Iterator(const_iterator at) : at_(at) {}
      const Value& operator*() const { return at_->second.value; }
      Iterator& operator++() {
        ++at_;
        return *this;
      }
      bool operator==(const Iterator&) const = default;

     private:
      const_iterator at_;
    };
    explicit ValueRange(const Map& map) : map_(&map) {}
    Iterator begin() const { return Iterator(map_->begin()); }
    Iterator end() const { return Iterator(map_->end()); }

   private:
    const Map* map_;
  };
  ValueRange Values() const { return ValueRange(map_); }

  template <class Predicate>
  iterator FindIf(Predicate predicate) {
    for (auto it = map_.begin(); it != map_.end(); ++it) {
      if (predicate(it->second)) return it;
    }
    return map_.end();
  }

  // Removes the entry and returns its value, so the caller decides when it is released.
  Value Take(iterator it) {
    cursorValid_ = false;
    Value value = std::move(it->second.value);
    map_.erase(it);
    return value;
  }

  // Moves an entry to a new key (the caller has checked that it is free).
  void Rekey(iterator it, const SortedKey& newKey) {
    // Everything that needs memory is made before the entry leaves the map, so running out of
    // memory cannot lose it; moving the node back in allocates nothing.
    std::string sortKey = newKey.sortKey;
    std::u16string key = newKey.text;
    cursorValid_ = false;
    auto node = map_.extract(it);
    node.key() = std::move(sortKey);
    node.mapped().key = std::move(key);
    map_.insert(std::move(node));
  }

  Map TakeAll() {
    cursorValid_ = false;
    return std::exchange(map_, Map());
  }

 private:
  Entry* EntryAt(iterator it) { return it == map_.end() ? nullptr : &it->second; }
  // A store file lists every collection in key order, so a read looks up and inserts after the
  // last key each time: that is told at once instead of from a walk down the tree.
  bool AfterTheLast(const std::string& sortKey) const { return map_.empty() || map_.rbegin()->first < sortKey; }
  iterator Locate(const std::string& sortKey) { return AfterTheLast(sortKey) ? map_.end() : map_.find(sortKey); }

  Map map_;
  iterator cursor_{};
  std::size_t cursorPosition_ = 0;
  bool cursorValid_ = false;
};

}  // namespace corvane
