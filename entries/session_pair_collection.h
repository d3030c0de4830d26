// What the store's two session collections share. A driver session of the store sits in both
// DriverSessions and Sessions, so each collection can take a session in without the Add checks
// and give one up by name on behalf of the other, keeping the pair in step.
#pragma once

#include <string>
#include <string_view>

#include "collections/global_collection.h"
#include "entries/session_base.h"
#include "reporting/error_reporting.h"

namespace corvane {

template <class Derived, class IColl, class IElem, auto Slot>
class SessionPairCollection : public GlobalCollection<Derived, IColl, IElem, ZelSessionBase, Slot> {
  using Base = GlobalCollection<Derived, IColl, IElem, ZelSessionBase, Slot>;

 public:
  // The other collection's internal insert under the key it was added with there (the session's
  // name): no checks; this collection becomes an owner only.
  void InsertSession(IElem* element, ZelSessionBase* impl, const SortedKey& key) {
    impl->ReserveOwner();  // linking must not fail once the element is stored
    this->Insert(element, impl, key);
    impl->AddOwner(this);
    JoinedSession(impl);
  }

  // The other collection's internal removal. The session stops counting this collection as an
  // owner and as a referrer, so no back link outlives the entry; its store link stays.
  HRESULT RemoveByName(std::u16string_view name) {
    const bool taken = this->TakeOut(name, [&](ZelSessionBase* impl) {
      impl->RemoveOwner(this);
      impl->RemoveReferrer(this);
      LeftSession(impl);
    });
    return taken ? S_OK : this->Report(E_ZELCONFIG_NOT_EXIST, u"Remove", name);
  }

 protected:
  // In a store, a session comes in only with the store's own hardware asset and software module.
  HRESULT CheckAdd(ZelSessionBase* impl, IElem*, const SortedKey&) override {
    const ZelStoreCollections* store = this->OwnStore();
    return store ? impl->CheckReferencesInStore(store) : S_OK;
  }
  void LinkAdded(ZelSessionBase* impl) override {
    Base::LinkAdded(impl);
    JoinedSession(impl);
  }
  void UnlinkRemoved(ZelSessionBase* impl, bool clearing) override {
    Base::UnlinkRemoved(impl, clearing);
    LeftSession(impl);
  }

  // Hooks of this template: a session came in or went out.
  virtual void JoinedSession(ZelSessionBase*) {}
  virtual void LeftSession(ZelSessionBase*) {}

  static bool IsDriverSession(const ZelSessionBase* impl) {
    return IsEqualCLSID(impl->ClassId(), CLSID_ZelDriverSession);
  }
};

}  // namespace corvane
