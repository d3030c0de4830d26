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
  // The other collection's internal insert: no checks; this collection becomes an owner only.
  void InsertSession(IElem* element, ZelSessionBase* impl) {
    impl->ReserveOwner();  // linking must not fail once the element is stored
    this->Insert(element, impl, impl->CollectionKey());
    impl->AddOwner(this);
    self().JoinedSession(impl);
  }

  // The other collection's internal removal. The session stops counting this collection as an
  // owner and as a referrer, so no back link outlives the entry.
  HRESULT RemoveByName(std::u16string_view name) {
    auto it = this->entries().Locate(name);
    if (it == this->entries().end()) return this->Report(E_ZELCONFIG_NOT_EXIST, u"Remove", name);
    ZelSessionBase* impl = it->second.value.impl;
    impl->RemoveOwner(this);
    impl->RemoveReferrer(this);
    self().LeftSession(impl);
    auto released = this->entries().Take(it);
    return S_OK;
  }

  // --- hooks of the collection template --------------------------------------------------------
  void LinkAdded(ZelSessionBase* impl) {
    Base::LinkAdded(impl);
    self().JoinedSession(impl);
  }
  void UnlinkRemoved(ZelSessionBase* impl, bool clearing) {
    Base::UnlinkRemoved(impl, clearing);
    self().LeftSession(impl);
  }

  // Hooks of this template: a session came in or went out.
  void JoinedSession(ZelSessionBase*) {}
  void LeftSession(ZelSessionBase*) {}

 protected:
  static bool IsDriverSession(const ZelSessionBase* impl) {
    return IsEqualCLSID(impl->ClassId(), CLSID_ZelDriverSession);
  }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
};

}  // namespace corvane
