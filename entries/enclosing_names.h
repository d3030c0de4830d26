// The enclosing-name lists of physical names and their nested collections.
//
// These lists are copied from list to list (a collection hands its list to every name added to
// it, a name hands its list to its nested collection), so a physical name cannot know every list
// that mentions it. Entries are therefore weak handles on an anchor the physical name owns: once
// the name is destroyed its entries read as absent, whichever list or object outlived it.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace corvane {

class ZelPhysicalName;

struct PhysicalNameAnchor {
  ZelPhysicalName* name;
};

class EnclosingNames {
 public:
  // Appends the name behind handle unless it is gone or already listed; repeated additions
  // would not change any check made against the list.
  void Add(const std::weak_ptr<const PhysicalNameAnchor>& handle) {
    const auto anchor = handle.lock();
    if (anchor && !Contains(anchor->name)) handles_.push_back(handle);
  }
  void AddAll(const EnclosingNames& other) {
    handles_.reserve(handles_.size() + other.handles_.size());
    for (const auto& handle : other.handles_) Add(handle);
  }
  void Clear() { handles_.clear(); }
  // Makes room for extra entries, so that a later AddAll of that many cannot fail.
  void Reserve(std::size_t extra) { handles_.reserve(handles_.size() + extra); }
  std::size_t size() const { return handles_.size(); }

  bool Contains(const ZelPhysicalName* name) const {
    return std::any_of(handles_.begin(), handles_.end(), [name](const auto& handle) {
      const auto anchor = handle.lock();
      return anchor && anchor->name == name;
    });
  }

  // Calls visit(const ZelPhysicalName&) for every listed name still alive, in list order, until
  // visit returns true; returns whether it did.
  template <class Visit>
  bool AnyOf(Visit visit) const {
    for (const auto& handle : handles_) {
      const auto anchor = handle.lock();
      if (anchor && visit(*anchor->name)) return true;
    }
    return false;
  }

  std::size_t LiveCount() const {
    return static_cast<std::size_t>(std::count_if(
        handles_.begin(), handles_.end(), [](const auto& handle) { return !handle.expired(); }));
  }

 private:
  std::vector<std::weak_ptr<const PhysicalNameAnchor>> handles_;
};

}  // namespace corvane
