// The enclosing-structure lists of data components and of data-component collections.
//
// Lists are copied from object to object (a collection hands its list to every component added to
// it, a structure hands its list to its nested collection) and a collection's list never shrinks,
// so a structure cannot know every list that names it. An entry is therefore a weak handle on a
// small anchor the structure owns and drops when it goes: a list that outlives a structure reads
// its entry as absent instead of reaching freed memory.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace corvane {

class ZelDataComponentBase;

struct StructureAnchor {
  const ZelDataComponentBase* structure;
};

class EnclosingStructures {
 public:
  using Handle = std::weak_ptr<const StructureAnchor>;

  // Every entry of other, in order, repeats included (the list of a component being added).
  void Append(const EnclosingStructures& other) {
    entries_.insert(entries_.end(), other.entries_.begin(), other.entries_.end());
  }
  // The live entries of other that are not listed yet, in order (the list of a collection).
  void Merge(const EnclosingStructures& other) {
    Reserve(other.size());
    for (const Handle& handle : other.entries_) {
      const auto anchor = handle.lock();
      if (anchor && !Contains(anchor->structure)) entries_.push_back(handle);
    }
  }
  void Push(const Handle& handle) { entries_.push_back(handle); }
  void Clear() { entries_.clear(); }
  // Makes room so that appending extra entries cannot fail.
  void Reserve(std::size_t extra) { entries_.reserve(entries_.size() + extra); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  bool Contains(const ZelDataComponentBase* structure) const {
    return AnyOf([structure](const ZelDataComponentBase& listed) { return &listed == structure; });
  }

  // Calls visit(const ZelDataComponentBase&) for the structures still alive, innermost first,
  // until it returns true; returns whether it did.
  template <class Visit>
  bool AnyOf(Visit visit) const {
    return std::any_of(entries_.begin(), entries_.end(), [&visit](const Handle& handle) {
      const auto anchor = handle.lock();
      return anchor && visit(*anchor->structure);
    });
  }

 private:
  std::vector<Handle> entries_;
};

}  // namespace corvane
