#include "collections/coll_element.h"

#include "collections/component_base.h"

namespace corvane {

HRESULT ZelCollElement::NotifyOwners(std::u16string_view newKey, std::u16string_view oldKey) {
  HRESULT result = S_OK;
  std::vector<ZelCollection*> accepted;
  accepted.reserve(owners_.size());
  // A copy: the owner list does not change while owners re-key, but stay safe if it did.
  const std::vector<ZelCollection*> owners = owners_.Items();
  for (ZelCollection* owner : owners) {
    HRESULT hr = owner->ElementKeyChanged(this, newKey);
    if (FAILED(hr)) {
      result = hr;
    } else {
      accepted.push_back(owner);
    }
  }
  if (FAILED(result)) {
    for (ZelCollection* owner : accepted) owner->ElementKeyChanged(this, oldKey);
  }
  return result;
}

std::size_t ZelGlobalCollElement::CountReferrersOfStore(const ZelStoreCollections* store) const {
  if (!store) return 0;
  return referrers_.CountIf([store](const ZelCSComponentBase* r) { return r->Store().Is(store); });
}

}  // namespace corvane
