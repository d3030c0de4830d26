// The collection template behind every list of the object model.
//
// ZelCollBase<Derived, IColl, IElem, ElemImpl> implements the collection interface IColl over
// elements IElem whose implementation part is ElemImpl: Count, Item, Add, Remove and _NewEnum,
// the collection's element in a store file, and the re-keying its elements ask for. Derived, the
// collection class,
//
// must name
//   kClassId, kFacetId   its class identity (every failure is reported under it) and facet id
//   kXmlElement          its element in a store file
//   kMemberElement, kMemberClassId   its members' element and class, unless it overrides ClaimMember
//
// may name (public constants; the template holds the defaults)
//   kGlobalSlot          the slot of ZelStoreCollections that makes it the store's global
//                        collection of its kind (GlobalCollection names it)
//   kMemberLoadFailure, kLoadsReferences, kLeavesRefusedMembersOut   how its members are read
//   kElementsShared      an element may be held by other collections too (Add does not refuse it)
//   kNamesRefusedPosition   whether Item names a position it refuses
//
// and may override the protected hooks, whose defaults are the common steps:
//   ReadAddKey           the key of an element Add is given: its Name, which must not be empty
//   CheckAdd             its own checks of Add, after the common ones
//   Place                stores and links the element Add accepted (or hands it on)
//   LinkAdded, UnlinkRemoved   the links an element gains coming in and loses going out
//   BeforeRemove         its side effects of Remove, which may refuse it
//   ClearedEntry         its side effects of Clear, per element, after the element was unlinked
//   OnItemRead           called on the element Item hands out
//   ClaimMember, WritesMember   which elements of a store file are members; which members are written
//
// An interface whose Item and Remove take more inputs than the index declares both members itself
// and calls ItemAt and RemoveAt with the key those inputs make of a string index. Derived may also
// derive from ZelCSComponentBase to carry a store link.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>
#include <platform/xml.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "collections/coll_element.h"
#include "collections/collection.h"
#include "collections/collection_indexing.h"
#include "collections/component_base.h"
#include "collections/index_argument.h"
#include "collections/keyed_entries.h"
#include "collections/member_loading.h"
#include "collections/variant_enumerator.h"
#include "persistence/object_loading.h"
#include "persistence/xml_serialize.h"
#include "reporting/error_reporting.h"

namespace corvane {

template <class Derived, class IColl, class IElem, class ElemImpl>
class ZelCollBase : public CollectionIndexing<Derived, IColl, IElem>,
                    public XMLSerialize,
                    public ZelCollection {
  friend CollectionIndexing<Derived, IColl, IElem>;

 public:
  struct ElementRef {
    cvplat::ComPtr<IElem> iface;
    ElemImpl* impl = nullptr;
  };

 private:
  using Entries = KeyedEntries<ElementRef>;
  using Entry = typename Entries::Entry;

 public:
  // The settings a collection may name (see above), at their defaults.
  static constexpr MemberLoadFailure kMemberLoadFailure = MemberLoadFailure::UnexpectedUnlessMissing;
  static constexpr bool kLoadsReferences = true;
  static constexpr bool kLeavesRefusedMembersOut = false;
  static constexpr bool kElementsShared = false;
  static constexpr bool kNamesRefusedPosition = true;

  // An element a client still holds must not keep this collection as an owner: a later rename
  // would call into freed memory. Only the owner list is touched; Derived is already gone here.
  ~ZelCollBase() override {
    for (auto& [sortKey, entry] : entries_) entry.value.impl->RemoveOwner(this);
  }

  // --- the collection interface --------------------------------------------------------------

  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(entries_.size());
    return S_OK;
  }

  HRESULT get__NewEnum(IUnknown** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    return cvplat::Guarded([&] {
      auto items = std::make_shared<ElementSnapshot>();
      items->reserve(entries_.size());
      for (auto& [sortKey, entry] : entries_) items->emplace_back(entry.value.iface.get());
      return CreateVariantEnumerator(static_cast<IColl*>(this), std::move(items), result);
    });
  }

  HRESULT Add(IElem* element) override {
    return cvplat::Guarded([&] {
      if (!element) return Report(E_ZELCONFIG_INVALID_POINTER, u"Add");
      ElemImpl* impl = cvplat::FacetOf<ElemImpl>(element);  // null for an element of another make
      std::u16string name;
      HRESULT hr = ReadAddKey(element, impl, &name);
      if (FAILED(hr)) return hr;
      const SortedKey key(std::move(name));
      hr = CheckCommonAdd(key, impl);
      if (FAILED(hr)) return hr;
      hr = CheckAdd(impl, element, key);
      if (FAILED(hr)) return hr;
      return Place(element, impl, key);
    });
  }

  static std::span<const cvplat::DispMember> DispatchTable() { return CollectionDispatchTable<IColl, IElem>(); }

  // --- the element side of re-keying ---------------------------------------------------------

  HRESULT ElementKeyChanged(ZelCollElement* element, std::u16string_view newKey) override {
    return cvplat::Guarded([&] {
      const SortedKey key{std::u16string(newKey)};
      if (Entry* taken = entries_.Find(key)) {
        return static_cast<ZelCollElement*>(taken->value.impl) == element ? S_OK
                                                                          : E_ZELCONFIG_ALREADY_EXIST;
      }
      auto it = entries_.FindIf(
          [&](const Entry& e) { return static_cast<ZelCollElement*>(e.value.impl) == element; });
      if (it != entries_.end()) entries_.Rekey(it, key);
      return S_OK;
    });
  }

  // --- the store file ------------------------------------------------------------------------

  // The collection element with its members in key order.
  HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) override {
    cvplat::xml::OpenElement node = parent.Child(Derived::kXmlElement);
    for (auto& [sortKey, entry] : entries_) {
      if constexpr (std::is_base_of_v<XMLSerialize, ElemImpl>) {
        if (!WritesMember(entry.value.impl)) continue;
        const HRESULT hr = static_cast<XMLSerialize*>(entry.value.impl)->WriteXml(node, context);
        if (FAILED(hr)) return hr;
      }
    }
    return S_OK;
  }

  // Claims member elements: each becomes a new member, or names one read before, and joins
  // through Add, so a loaded store obeys the collection's rules.
  HRESULT ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) override {
    *claimed = false;
    const std::optional<MemberClass> member = ClaimMember(NodeName(node));
    if (!member) return S_OK;
    *claimed = true;
    return LoadMember(node, context, *member);
  }

  // --- for the store and the collections around this one --------------------------------------

  // Empties the collection, unlinking every element.
  void Clear() {
    auto all = entries_.TakeAll();
    for (auto& [sortKey, entry] : all) {
      UnlinkRemoved(entry.value.impl, /*clearing=*/true);
      ClearedEntry(entry.value.impl, entry.key);
    }
  }

  // True when this collection is the store's global collection of its kind.
  bool IsGlobal() const {
    if constexpr (requires { Derived::kGlobalSlot; }) {
      const ZelStoreCollections* record = self().StoreRecord();
      return record && record->*Derived::kGlobalSlot == &self();
    } else {
      return false;
    }
  }

  std::size_t size() const { return entries_.size(); }
  ElemImpl* FindElement(std::u16string_view key) {
    Entry* entry = entries_.Find(key);
    return entry ? entry->value.impl : nullptr;
  }
  ElemImpl* FindElement(const SortedKey& key) {
    Entry* entry = entries_.Find(key);
    return entry ? entry->value.impl : nullptr;
  }
  // The elements in key order, for reading.
  auto Elements() const { return entries_.Values(); }
  // The entries in key order with the collation sort keys they are held under, for a reader that
  // needs the sort keys too and should not compute them again.
  const auto& KeyedMembers() const { return entries_; }
  // The element held under such a sort key, or null.
  const ElementRef* FindSorted(const std::string& sortKey) const {
    const auto* entry = entries_.FindSorted(sortKey);
    return entry ? &entry->value : nullptr;
  }

 protected:
  static constexpr bool kHasStoreLink() { return std::is_base_of_v<ZelCSComponentBase, Derived>; }
  static constexpr bool kElementHasStoreLink() { return std::is_base_of_v<ZelCSComponentBase, ElemImpl>; }
  static constexpr bool kElementHasReferrers() { return std::is_base_of_v<ZelGlobalCollElement, ElemImpl>; }

  // --- hooks ---------------------------------------------------------------------------------

  // own is the element's implementation when it is one of this library's (its key is its Name,
  // read without making a string to copy), else null.
  virtual HRESULT ReadAddKey(IElem* element, const ElemImpl* own, std::u16string* key) {
    if (own) {
      *key = own->CollectionKey();
    } else {
      cvplat::Bstr name;
      if (FAILED(element->get_Name(name.put()))) return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Add");
      *key = std::u16string(name.view());
    }
    if (key->empty())
      return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Add", u"The name of the element cannot be empty.");
    return S_OK;
  }
  virtual HRESULT CheckAdd(ElemImpl*, IElem*, const SortedKey&) { return S_OK; }
  virtual HRESULT Place(IElem* element, ElemImpl* impl, const SortedKey& key) {
    // Once the element is stored, linking it must not fail for want of memory.
    impl->ReserveOwner();
    if constexpr (kElementHasReferrers()) impl->ReserveReferrer();
    Insert(element, impl, key);
    LinkAdded(impl);
    return S_OK;
  }
  virtual void LinkAdded(ElemImpl* impl) {
    if constexpr (kElementHasStoreLink()) {
      if constexpr (kHasStoreLink()) {
        impl->SetStore(self().Store());
      } else {
        impl->ClearStore();
      }
    }
    impl->AddOwner(this);
    if constexpr (kElementHasReferrers() && kHasStoreLink()) impl->AddReferrer(&self());
  }
  virtual HRESULT BeforeRemove(ElemImpl*, const std::u16string&) { return S_OK; }
  // Clearing a global collection forgets all referrers.
  virtual void UnlinkRemoved(ElemImpl* impl, bool clearing) {
    impl->RemoveOwner(this);
    if constexpr (kElementHasReferrers() && kHasStoreLink()) {
      if (clearing && IsGlobal()) {
        impl->ForgetReferrers();
      } else {
        impl->RemoveReferrer(&self());
      }
    }
    if constexpr (kElementHasStoreLink()) impl->ClearStore();
  }
  virtual void ClearedEntry(ElemImpl*, const std::u16string&) {}
  virtual void OnItemRead(ElemImpl*) {}
  virtual std::optional<MemberClass> ClaimMember(std::string_view element) const {
    if constexpr (requires { Derived::kMemberElement; }) {
      if (ElementIs(element, Derived::kMemberElement))
        return MemberClass{&Derived::kMemberClassId, Derived::kMemberElement};
    }
    return std::nullopt;
  }
  virtual bool WritesMember(ElemImpl*) const { return true; }

  // --- the common steps ----------------------------------------------------------------------

  // Item by index: a string names the element under the key keyOf makes of it, anything else is
  // a 1-based position; both fail as not existing.
  template <class KeyOf = IndexIsKey>
  HRESULT ItemAt(const VARIANT& index, IElem** result, const KeyOf& keyOf = {}) {
    return cvplat::Guarded([&] {
      if (!result) return Report(E_ZELCONFIG_INVALID_POINTER, u"get_Item");
      *result = nullptr;
      const IndexArgument arg = ReadIndex(index);
      Entry* entry = nullptr;
      if (arg.key) {
        const auto& key = keyOf(*arg.key);
        entry = entries_.Find(key);
        if (!entry) return Report(E_ZELCONFIG_NOT_EXIST, u"get_Item", key);
      } else {
        entry = PositionEntry(arg);
        if (!entry)
          return Report(E_ZELCONFIG_NOT_EXIST, u"get_Item",
                        Derived::kNamesRefusedPosition ? DecimalText(arg.position) : std::u16string());
      }
      OnItemRead(entry->value.impl);
      entry->value.iface.CopyTo(result);
      return S_OK;
    });
  }

  // Remove by index, as Item finds: an unknown key is not existing, a bad position an invalid
  // argument. A global collection refuses while others of the store refer to the element.
  template <class KeyOf = IndexIsKey>
  HRESULT RemoveAt(const VARIANT& index, const KeyOf& keyOf = {}) {
    return cvplat::Guarded([&] {
      const IndexArgument arg = ReadIndex(index);
      typename Entries::iterator it;
      if (arg.key) {
        const auto& key = keyOf(*arg.key);
        it = entries_.Locate(key);
        if (it == entries_.end()) return Report(E_ZELCONFIG_NOT_EXIST, u"Remove", key);
      } else {
        if (!PositionEntry(arg)) return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Remove");
        it = entries_.LocateAt(static_cast<std::size_t>(arg.position - 1));
      }
      ElemImpl* impl = it->second.value.impl;
      if constexpr (kElementHasReferrers()) {
        if (IsGlobal() && impl->CountReferrersOfStore(OwnStore()) > 1)
          return Report(E_ZELCONFIG_LOCAL_REFERENCE_EXIST, u"Remove");
      }
      HRESULT hr = BeforeRemove(impl, it->second.key);
      if (FAILED(hr)) return hr;
      UnlinkRemoved(impl, /*clearing=*/false);
      ElementRef released = entries_.Take(it);  // the element may go only after the entry
      return S_OK;
    });
  }

  // For collections that share their elements with a partner collection: an element put in, or
  // taken out after unlink ran on it, without the checks, hooks and links of Add and Remove.
  void Insert(IElem* element, ElemImpl* impl, const SortedKey& key) {
    entries_.Insert(key, ElementRef{cvplat::ComPtr<IElem>(element), impl});
  }
  void Insert(IElem* element, ElemImpl* impl, std::u16string_view key) {
    Insert(element, impl, SortedKey{std::u16string(key)});
  }
  template <class Unlink>
  bool TakeOut(std::u16string_view key, Unlink unlink) {
    auto it = entries_.Locate(key);
    if (it == entries_.end()) return false;
    unlink(it->second.value.impl);
    ElementRef released = entries_.Take(it);  // the element may go only after the entry
    return true;
  }

  // The store this collection belongs to, or none.
  ZelStoreCollections* OwnStore() const {
    if constexpr (kHasStoreLink()) {
      return self().StoreRecord();
    } else {
      return nullptr;
    }
  }

  HRESULT Report(HRESULT code, std::u16string_view operation, std::u16string_view detail = {}) const {
    return ReportError(Derived::kClassId, code, operation, detail);
  }

  Derived& self() { return static_cast<Derived&>(*this); }
  const Derived& self() const { return static_cast<const Derived&>(*this); }

 private:
  // Add's common checks: an element of this library (impl), named by a key that is free here
  // (read by ReadAddKey), and held by no collection yet (unless elements are shared).
  HRESULT CheckCommonAdd(const SortedKey& key, const ElemImpl* impl) {
    if (entries_.Contains(key)) return Report(E_ZELCONFIG_ALREADY_EXIST, u"Add", key.text);
    if (!impl) return Report(E_ZELCONFIG_UNEXPECTED, u"Add", key.text);
    if (!Derived::kElementsShared && impl->OwnerCount() > 0)
      return Report(E_ZELCONFIG_ALREADY_EXIST, u"Add", key.text);
    return S_OK;
  }

  Entry* PositionEntry(const IndexArgument& arg) {
    if (!arg.converted || arg.position < 1 || static_cast<std::size_t>(arg.position) > entries_.size())
      return nullptr;
    return entries_.At(static_cast<std::size_t>(arg.position - 1));
  }

  HRESULT LoadMember(_xmlNode* node, ReadContext& context, const MemberClass& member) {
    LoadedObject<IElem, ElemImpl> loaded;
    HRESULT hr = LoadObject(node, context, *member.clsid, Derived::kLoadsReferences,
                            MemberLoadReport(Derived::kMemberLoadFailure, Derived::kClassId, member.typeName),
                            &loaded);
    if (FAILED(hr)) return hr;
    hr = Add(loaded.object.get());
    if (FAILED(hr) && Derived::kLeavesRefusedMembersOut) {
      DiscardErrorRecord();
      return S_OK;
    }
    return hr;
  }

  Entries entries_;
};

}  // namespace corvane
