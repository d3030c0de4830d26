// A list of distinct non-owning pointers in the order they were added, with lookup and removal in
// constant time on average however long it grows: an element that thousands of sessions refer to,
// or that many collections hold, is found, added and removed without a walk along the list.
//
// Short lists (the usual one or two entries) are searched directly; a longer one also keeps a hash
// index of positions. A removed entry leaves a hole that iteration skips, and the list closes its
// holes once they outnumber its entries, so every operation stays cheap when amortized.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace corvane {

template <class T>
class PointerList {
 public:
  // Adds item unless it is listed already. Throws std::bad_alloc only when the list has no room
  // (see Reserve), leaving it as it was; an index that cannot grow is dropped, not thrown over.
  void Add(T* item) {
    if (Contains(item)) return;
    slots_.push_back(item);
    ++count_;
    if (!index_.empty() || slots_.size() > kDirectSearch) {
      try {
        Index(slots_.size() - 1);
      } catch (...) {
        index_.clear();  // perhaps half built: searching directly is always right
      }
    }
  }

  // Makes room for extra more entries, so that adding them cannot fail.
  void Reserve(std::size_t extra) { slots_.reserve(slots_.size() + extra); }

  void Remove(const T* item) {
    const std::size_t at = item ? Position(item) : kNone;
    if (at == kNone) return;
    slots_[at] = nullptr;
    index_.erase(item);
    --count_;
    if (slots_.size() > 2 * count_ + kDirectSearch) Compact();
  }

  void Clear() {
    slots_.clear();
    index_.clear();
    count_ = 0;
  }

  bool Contains(const T* item) const { return item && Position(item) != kNone; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // The first entry still listed, or null.
  T* Front() const {
    for (T* item : slots_) {
      if (item) return item;
    }
    return nullptr;
  }

  // The entries in the order they were added.
  std::vector<T*> Items() const {
    std::vector<T*> items;
    items.reserve(count_);
    for (T* item : slots_) {
      if (item) items.push_back(item);
    }
    return items;
  }

  template <class Predicate>
  std::size_t CountIf(Predicate predicate) const {
    std::size_t n = 0;
    for (T* item : slots_) {
      if (item && predicate(item)) ++n;
    }
    return n;
  }

 private:
  static constexpr std::size_t kDirectSearch = 16;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t Position(const T* item) const {
    if (!index_.empty()) {
      const auto found = index_.find(item);
      return found == index_.end() ? kNone : found->second;
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i] == item) return i;
    }
    return kNone;
  }

  // Indexes the entry at position at, and every earlier one when the index is new.
  void Index(std::size_t at) {
    if (index_.empty()) {
      for (std::size_t i = 0; i < at; ++i) {
        if (slots_[i]) index_.emplace(slots_[i], i);
      }
    }
    index_.emplace(slots_[at], at);
  }

  // Closes the holes. Nothing here allocates more than the list already holds, except the index,
  // which is rebuilt only where it was kept; if that fails the list is searched directly.
  void Compact() noexcept {
    std::size_t kept = 0;
    for (T* item : slots_) {
      if (item) slots_[kept++] = item;
    }
    slots_.resize(kept);
    if (index_.empty()) return;
    try {
      index_.clear();
      if (slots_.size() > kDirectSearch) {
        for (std::size_t i = 0; i < slots_.size(); ++i) index_.emplace(slots_[i], i);
      }
    } catch (...) {
      index_.clear();
    }
  }

  std::vector<T*> slots_;
  std::unordered_map<const T*, std::size_t> index_;
  std::size_t count_ = 0;
};

}  // namespace corvane
