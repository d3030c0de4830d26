// What the physical and virtual range collections share: the owner link to the name whose
// ranges they hold. The link is a plain pointer, set once right after creation and cleared by
// the owner when it goes.
#pragma once

#include "collections/coll_base.h"

namespace corvane {

template <class Derived, class IColl, class IElem, class ElemImpl, class OwnerName>
class OwnedRangeCollection : public ZelCollBase<Derived, IColl, IElem, ElemImpl> {
 public:
  using FacetsOfBases = cvplat::FacetList<XMLSerialize, ZelCollection>;

  // Derived names the detail of a second SetOwner in kAlreadyOwnedDetail.
  HRESULT SetOwner(OwnerName* owner) {
    if (!owner)
      return this->Report(E_ZELCONFIG_INVALID_ARGUMENT, u"SetOwner", u"owner may not be NULL.");
    if (owner_)
      return this->Report(E_ZELCONFIG_INVALID_ARGUMENT, u"SetOwner", Derived::kAlreadyOwnedDetail);
    owner_ = owner;
    return S_OK;
  }
  void ClearOwner() { owner_ = nullptr; }
  OwnerName* Owner() const { return owner_; }

 protected:
  OwnerName* owner_ = nullptr;
};

}  // namespace corvane
