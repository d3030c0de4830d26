#include "collections/coll_element.h"

#include <algorithm>

#include "collections/component_base.h"

namespace corvane {

void ZelCollElement::RemoveOwner(ZelCollection* owner) {
  auto it = std::find(owners_.begin(), owners_.end(), owner);
  if (it != owners_.end()) owners_.erase(it);
}

HRESULT ZelCollElement::NotifyOwners(std::u16string_view newKey, std::u16string_view oldKey) {
  HRESULT result = S_OK;
  std::vector<ZelCollection*> accepted;
  accepted.reserve(owners_.size());
  // A copy: the owner list does not change while owners re-key, but stay safe if it did.
  const std::vector<ZelCollection*> owners = owners_;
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

void ZelGlobalCollElement::AddReferrer(ZelCSComponentBase* referrer) {
  if (!HasReferrer(referrer)) referrers_.push_back(referrer);
}

void ZelGlobalCollElement::RemoveReferrer(ZelCSComponentBase* referrer) {
  auto it = std::find(referrers_.begin(), referrers_.end(), referrer);
  if (it != referrers_.end()) referrers_.erase(it);
}

bool ZelGlobalCollElement::HasReferrer(const ZelCSComponentBase* referrer) const {
  return std::find(referrers_.begin(), referrers_.end(), referrer) != referrers_.end();
}

std::size_t ZelGlobalCollElement::CountReferrersOfStore(const ZelStoreCollections* store) const {
  if (!store) return 0;
  return static_cast<std::size_t>(std::count_if(
      referrers_.begin(), referrers_.end(),
      [store](const ZelCSComponentBase* r) { return r->Store().Is(store); }));
}

}  // namespace corvane
