// The shape shared by the six collection classes the store holds: a collection with a store link
// that is the store's global collection when the store's record names it in Slot.
#pragma once

#include "collections/coll_base.h"
#include "collections/component_base.h"

namespace corvane {

template <class Derived, class IColl, class IElem, class ElemImpl, auto Slot>
class GlobalCollection : public ZelCollBase<Derived, IColl, IElem, ElemImpl>,
                         public ZelCSComponentBase {
 public:
  static constexpr auto kGlobalSlot = Slot;
  using FacetsOfBases = cvplat::FacetList<ZelCSComponentBase, ZelCollection, XMLSerialize>;

  // Elements a client still holds must not keep this collection as a referrer: a later referrer
  // count would read the freed collection's store link. Runs while every part is still alive.
  ~GlobalCollection() override {
    if constexpr (GlobalCollection::kElementHasReferrers()) {
      for (const auto& element : this->Elements()) element.impl->RemoveReferrer(this);
    }
  }
};

}  // namespace corvane
