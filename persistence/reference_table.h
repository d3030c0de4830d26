// The objects a read has defined so far, by reference id. A writer hands out ids 1, 2, 3 ... so
// they are kept in a vector indexed by id; an id far beyond those seen so far (a file written by
// hand) goes to a hash map, so that no file makes the vector larger than twice its ids.
#pragma once

#include <platform/com_ptr.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace corvane {

class ReferenceTable {
 public:
  // The object defined with id (the last one, when several were), or null.
  IUnknown* Find(LONG id) const {
    if (id >= 0 && static_cast<std::size_t>(id) < dense_.size() && dense_[static_cast<std::size_t>(id)])
      return dense_[static_cast<std::size_t>(id)].get();
    if (sparse_.empty()) return nullptr;
    const auto found = sparse_.find(id);
    return found == sparse_.end() ? nullptr : found->second.get();
  }

  void Define(LONG id, IUnknown* object) {
    const std::size_t index = static_cast<std::size_t>(id);
    if (id >= 0 && (index < dense_.size() || index < 2 * count_ + kSlack)) {
      if (index >= dense_.size()) dense_.resize(index + 1);
      dense_[index] = cvplat::ComPtr<IUnknown>(object);
      if (!sparse_.empty()) sparse_.erase(id);
    } else {
      sparse_[id] = cvplat::ComPtr<IUnknown>(object);
    }
    ++count_;
  }

 private:
  static constexpr std::size_t kSlack = 4096;
  std::vector<cvplat::ComPtr<IUnknown>> dense_;
  std::unordered_map<LONG, cvplat::ComPtr<IUnknown>> sparse_;
  std::size_t count_ = 0;
};

}  // namespace corvane
