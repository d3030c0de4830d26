// Bases of elements: the owner list (collections holding the element) and, for elements others
// may refer to, the referrer list. All links are plain pointers kept exact by the collections.
#pragma once

#include <platform/guid.h>

#include <string>
#include <string_view>
#include <vector>

#include "collections/collection.h"
#include "collections/pointer_list.h"

namespace corvane {

class ZelCSComponentBase;
struct ZelStoreCollections;

class ZelCollElement {
 public:
  static constexpr IID kFacetId = {0xB5AF86D3, 0x6F17, 0x4A88, {0xB8, 0x2C, 0x34, 0xE8, 0xC0, 0xB5, 0xC9, 0xCE}};

  virtual ~ZelCollElement() = default;

  // The key collections hold the element under, computed from the element now.
  virtual std::u16string CollectionKey() const = 0;

  void AddOwner(ZelCollection* owner) { owners_.Add(owner); }  // recorded once
  // Makes room for one more owner, so that recording it cannot fail.
  void ReserveOwner() { owners_.Reserve(1); }
  void RemoveOwner(ZelCollection* owner) { owners_.Remove(owner); }
  std::size_t OwnerCount() const { return owners_.size(); }
  // The first collection that took the element and still holds it, or null.
  ZelCollection* FirstOwner() const { return owners_.Front(); }

  // Asks every owner, in order, to re-key the element from oldKey to newKey. Every owner is asked
  // even after one refused; the result is the last refusal. After a refusal the owners that had
  // accepted are re-keyed back, so every owner finds the element under oldKey again.
  HRESULT NotifyOwners(std::u16string_view newKey, std::u16string_view oldKey);

 private:
  PointerList<ZelCollection> owners_;
};

class ZelGlobalCollElement : public ZelCollElement {
 public:
  static constexpr IID kFacetId = {0xEAE72777, 0x81C1, 0x4CFC, {0x86, 0xD8, 0x91, 0xFA, 0x4B, 0xF4, 0x29, 0x52}};

  void AddReferrer(ZelCSComponentBase* referrer) { referrers_.Add(referrer); }  // recorded once
  // Makes room for one more referrer, so that recording it cannot fail.
  void ReserveReferrer() { referrers_.Reserve(1); }
  void RemoveReferrer(ZelCSComponentBase* referrer) { referrers_.Remove(referrer); }
  void ForgetReferrers() { referrers_.Clear(); }
  std::size_t ReferrerCount() const { return referrers_.size(); }
  bool HasReferrer(const ZelCSComponentBase* referrer) const { return referrers_.Contains(referrer); }
  std::size_t CountReferrersOfStore(const ZelStoreCollections* store) const;

 private:
  PointerList<ZelCSComponentBase> referrers_;
};

}  // namespace corvane
