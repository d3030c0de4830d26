// The collection template behind every list of the object model.
//
// Derived is the collection class; it names its class identity (kClassId, which is also its
// facet id), may derive from ZelCSComponentBase to carry a store link, may name the slot of
// ZelStoreCollections that makes it the store's global collection (kGlobalSlot), and overrides
// the hooks below for its own rules. Members Derived does not override follow the common steps.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>
#include <platform/xml.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "collections/coll_element.h"
#include "collections/collection.h"
#include "collections/component_base.h"
#include "collections/index_argument.h"
#include "collections/keyed_entries.h"
#include "collections/variant_enumerator.h"
#include "persistence/xml_serialize.h"
#include "reporting/error_reporting.h"

namespace corvane {

inline std::u16string DecimalText(LONG value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// How a collection reports a member whose element failed to load: a missing reference as such,
// anything else as E_ZELCONFIG_UNEXPECTED; anything else with its own status and no reference
// id; every status as it is; or everything as E_ZELCONFIG_UNEXPECTED without a reference id.
enum class MemberLoadFailure { UnexpectedUnlessMissing, OwnStatusUnlessMissing, AsItIs, AlwaysUnexpected };

// The class a member element creates, and the type name failures are reported with.
struct MemberClass {
  const CLSID* clsid;
  std::u16string_view typeName;
};

// Collections whose interface takes an index alone for Item and Remove get both members from
// here, forwarded to the template's ItemAt and RemoveAt. The published-API collection's
// interface takes three more inputs; it declares its own members and uses the template's steps.
template <class IColl, class IElem>
concept IndexedByVariantAlone = requires(IColl* collection, VARIANT index, IElem** result) {
  collection->get_Item(index, result);
  collection->Remove(index);
};

template <class Derived, class IColl, class IElem, bool = IndexedByVariantAlone<IColl, IElem>>
class CollectionIndexing : public cvplat::AutomationObject<Derived, IColl> {
 public:
  HRESULT get_Item(VARIANT index, IElem** result) override {
    return static_cast<Derived*>(this)->ItemAt(index, result);
  }
  HRESULT Remove(VARIANT index) override { return static_cast<Derived*>(this)->RemoveAt(index); }
};

template <class Derived, class IColl, class IElem>
class CollectionIndexing<Derived, IColl, IElem, false> : public cvplat::AutomationObject<Derived, IColl> {};

template <class Derived, class IColl, class IElem, class ElemImpl>
class ZelCollBase : public CollectionIndexing<Derived, IColl, IElem>,
                    public XMLSerialize,
                    public ZelCollection {
 public:
  struct ElementRef {
    cvplat::ComPtr<IElem> iface;
    ElemImpl* impl = nullptr;
  };
  using Entries = KeyedEntries<ElementRef>;
  using Entry = typename Entries::Entry;

  // An element a client still holds must not keep this collection as an owner: a later rename
  // would call into freed memory. Only the owner list is touched; Derived is already gone here.
  ~ZelCollBase() override {
    for (auto& [sortKey, entry] : entries_) entry.value.impl->RemoveOwner(this);
  }

  // --- automation members -------------------------------------------------------------------

  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(entries_.size());
    return S_OK;
  }

  // Item and Remove by an index alone; see CollectionIndexing.
  HRESULT ItemAt(VARIANT index, IElem** result) {
    return cvplat::Guarded([&] {
      if (!result) return Report(E_ZELCONFIG_INVALID_POINTER, u"get_Item");
      *result = nullptr;
      Entry* entry = nullptr;
      HRESULT hr = LookUp(index, &entry);
      if (FAILED(hr)) return hr;
      self().OnItemRead(entry->value.impl);
      entry->value.iface.CopyTo(result);
      return S_OK;
    });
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
      std::u16string key;
      ElemImpl* impl = nullptr;
      HRESULT hr = CheckCommonAdd(element, &key, &impl);
      if (FAILED(hr)) return hr;
      hr = self().CheckAdd(impl, element, key);
      if (FAILED(hr)) return hr;
      // Once the element is stored, linking it must not fail for want of memory.
      impl->ReserveOwner();
      if constexpr (kElementHasReferrers()) impl->ReserveReferrer();
      Insert(element, impl, key);
      self().LinkAdded(impl);
      return S_OK;
    });
  }

  HRESULT RemoveAt(VARIANT index) {
    return cvplat::Guarded([&] {
      typename Entries::iterator it;
      HRESULT hr = FindForRemoval(index, &it);
      if (FAILED(hr)) return hr;
      ElemImpl* impl = it->second.value.impl;
      hr = CheckReferrers(impl);
      if (FAILED(hr)) return hr;
      hr = self().BeforeRemove(impl, it->second.key);
      if (FAILED(hr)) return hr;
      self().UnlinkRemoved(impl, /*clearing=*/false);
      ElementRef released = entries_.Take(it);  // the element may go only after the entry
      return S_OK;
    });
  }

  static std::span<const cvplat::DispMember> DispatchTable() {
    // The published APIs are found by name, versions and type; every other collection by index.
    constexpr const char* kIndexNames = IndexedByVariantAlone<IColl, IElem>
                                            ? "varIndex"
                                            : "varIndex,MajorVersion,MinorVersion,Type";
    static const std::array<cvplat::DispMember, 5> table{
        CVPLAT_DISP_METHOD(IColl, "Add", 1, Add, "newVal"),
        CVPLAT_DISP_GET(IColl, "Count", 2, get_Count),
        // Only the index is required: the published APIs' versions and type default to 0, 0 and "".
        CVPLAT_DISP_OPTIONAL(IColl, "Item", 0, DISPATCH_PROPERTYGET, get_Item, 1, kIndexNames),
        CVPLAT_DISP_GET(IColl, "_NewEnum", DISPID_NEWENUM, get__NewEnum),
        CVPLAT_DISP_OPTIONAL(IColl, "Remove", 3, DISPATCH_METHOD, Remove, 1, kIndexNames),
    };
    return table;
  }

  // --- the element side of re-keying ---------------------------------------------------------

  HRESULT ElementKeyChanged(ZelCollElement* element, std::u16string_view newKey) override {
    return cvplat::Guarded([&] {
      if (Entry* taken = entries_.Find(newKey)) {
        return static_cast<ZelCollElement*>(taken->value.impl) == element ? S_OK
                                                                          : E_ZELCONFIG_ALREADY_EXIST;
      }
      auto it = entries_.FindIf(
          [&](const Entry& e) { return static_cast<ZelCollElement*>(e.value.impl) == element; });
      if (it != entries_.end()) entries_.Rekey(it, newKey);
      return S_OK;
    });
  }

  // --- the store file ------------------------------------------------------------------------
  //
  // Derived names kXmlElement (its collection element) and either kMemberElement with
  // kMemberClassId or its own ClaimMember; it may change kMemberLoadFailure, kLoadsReferences,
  // kLeavesRefusedMembersOut and WritesMember.

  static constexpr MemberLoadFailure kMemberLoadFailure = MemberLoadFailure::UnexpectedUnlessMissing;
  static constexpr bool kLoadsReferences = true;
  static constexpr bool kLeavesRefusedMembersOut = false;

  static std::optional<MemberClass> ClaimMember(std::string_view element) {
    if (!ElementIs(element, Derived::kMemberElement)) return std::nullopt;
    return MemberClass{&Derived::kMemberClassId, Derived::kMemberElement};
  }
  bool WritesMember(ElemImpl*) const { return true; }

  // The collection element with its members in key order.
  HRESULT WriteXml(_xmlNode* parent, WriteContext& context) override {
    _xmlNode* node = context.document->AppendElement(parent, Derived::kXmlElement);
    for (auto& [sortKey, entry] : entries_) {
      if constexpr (std::is_base_of_v<XMLSerialize, ElemImpl>) {
        if (!self().WritesMember(entry.value.impl)) continue;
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
    const std::optional<MemberClass> member = Derived::ClaimMember(NodeName(node));
    if (!member) return S_OK;
    *claimed = true;
    return LoadMember(node, context, *member);
  }

  // --- internal operations -------------------------------------------------------------------

  // Empties the collection, unlinking every element.
  void Clear() {
    auto all = entries_.TakeAll();
    for (auto& [sortKey, entry] : all) {
      self().UnlinkRemoved(entry.value.impl, /*clearing=*/true);
      self().ClearedEntry(entry.value.impl, entry.key);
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

  // The store this collection belongs to, or none.
  ZelStoreCollections* OwnStore() const {
    if constexpr (kHasStoreLink()) {
      return self().StoreRecord();
    } else {
      return nullptr;
    }
  }

  Entries& entries() { return entries_; }
  const Entries& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  ElemImpl* FindElement(std::u16string_view key) {
    Entry* entry = entries_.Find(key);
    return entry ? entry->value.impl : nullptr;
  }
  ElementRef* FindRef(std::u16string_view key) {
    Entry* entry = entries_.Find(key);
    return entry ? &entry->value : nullptr;
  }

  HRESULT Report(HRESULT code, std::u16string_view operation, std::u16string_view detail = {}) const {
    return ReportError(Derived::kClassId, code, operation, detail);
  }

 public:
  static constexpr bool kHasStoreLink() { return std::is_base_of_v<ZelCSComponentBase, Derived>; }
  static constexpr bool kElementHasStoreLink() { return std::is_base_of_v<ZelCSComponentBase, ElemImpl>; }
  static constexpr bool kElementHasReferrers() { return std::is_base_of_v<ZelGlobalCollElement, ElemImpl>; }

  // --- hooks (Derived may hide them) ---------------------------------------------------------

  // Common Add step 2: the key is the element's Name, which must be readable and non-empty.
  HRESULT ReadAddKey(IElem* element, std::u16string* key) {
    cvplat::Bstr name;
    if (FAILED(element->get_Name(name.put()))) return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Add");
    if (name.empty())
      return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Add", u"The name of the element cannot be empty.");
    *key = std::u16string(name.view());
    return S_OK;
  }
  // Collection-specific checks of Add (after the common ones).
  HRESULT CheckAdd(ElemImpl*, IElem*, const std::u16string&) { return S_OK; }
  // Common Add steps 7 and 8.
  void LinkAdded(ElemImpl* impl) {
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
  // Collection-specific side effects of Remove, which may refuse it.
  HRESULT BeforeRemove(ElemImpl*, const std::u16string&) { return S_OK; }
  // Common Remove step 4; clearing a global collection forgets all referrers.
  void UnlinkRemoved(ElemImpl* impl, bool clearing) {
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
  // Called on the element Item hands out.
  void OnItemRead(ElemImpl*) {}
  // Collection-specific side effects of clearing, per element, after it was unlinked.
  void ClearedEntry(ElemImpl*, const std::u16string&) {}

  // --- helpers for Derived -------------------------------------------------------------------
 protected:

  // Common Add steps 1 to 4: an element of this library, named by a key that is free here, and
  // held by no collection yet.
  HRESULT CheckCommonAdd(IElem* element, std::u16string* key, ElemImpl** impl) {
    if (!element) return Report(E_ZELCONFIG_INVALID_POINTER, u"Add");
    HRESULT hr = self().ReadAddKey(element, key);
    if (FAILED(hr)) return hr;
    if (entries_.Contains(*key)) return Report(E_ZELCONFIG_ALREADY_EXIST, u"Add", *key);
    *impl = cvplat::FacetOf<ElemImpl>(element);
    if (!*impl) return Report(E_ZELCONFIG_UNEXPECTED, u"Add", *key);
    if ((*impl)->OwnerCount() > 0) return Report(E_ZELCONFIG_ALREADY_EXIST, u"Add", *key);
    return S_OK;
  }

  void Insert(IElem* element, ElemImpl* impl, std::u16string_view key) {
    entries_.Insert(key, ElementRef{cvplat::ComPtr<IElem>(element), impl});
  }

  // Item's lookup: a key, or a 1-based position; failures reported as not existing.
  HRESULT LookUp(const VARIANT& index, Entry** found) {
    const IndexArgument arg = ReadIndex(index);
    if (arg.key) {
      *found = entries_.Find(*arg.key);
      return *found ? S_OK : Report(E_ZELCONFIG_NOT_EXIST, u"get_Item", *arg.key);
    }
    *found = PositionEntry(arg);
    return *found ? S_OK : Report(E_ZELCONFIG_NOT_EXIST, u"get_Item", DecimalText(arg.position));
  }

  // Remove's lookup: an unknown key is not existing, a bad position an invalid argument.
  HRESULT FindForRemoval(const VARIANT& index, typename Entries::iterator* found,
                         std::u16string_view operation = u"Remove") {
    const IndexArgument arg = ReadIndex(index);
    if (arg.key) {
      *found = entries_.Locate(*arg.key);
      return *found != entries_.end() ? S_OK : Report(E_ZELCONFIG_NOT_EXIST, operation, *arg.key);
    }
    if (!PositionEntry(arg)) return Report(E_ZELCONFIG_INVALID_ARGUMENT, operation);
    *found = entries_.LocateAt(static_cast<std::size_t>(arg.position - 1));
    return S_OK;
  }

  Entry* PositionEntry(const IndexArgument& arg) {
    if (!arg.converted || arg.position < 1 || static_cast<std::size_t>(arg.position) > entries_.size())
      return nullptr;
    return entries_.At(static_cast<std::size_t>(arg.position - 1));
  }

  // Common Remove step 2: a global collection refuses while others of the store refer to it.
  HRESULT CheckReferrers(ElemImpl* impl, std::u16string_view detail = {}) {
    if constexpr (kElementHasReferrers()) {
      if (IsGlobal() && impl->CountReferrersOfStore(OwnStore()) > 1)
        return Report(E_ZELCONFIG_LOCAL_REFERENCE_EXIST, u"Remove", detail);
    }
    return S_OK;
  }

  Derived& self() { return static_cast<Derived&>(*this); }
  const Derived& self() const { return static_cast<const Derived&>(*this); }

 private:
  HRESULT LoadMember(_xmlNode* node, ReadContext& context, const MemberClass& member) {
    cvplat::ComPtr<IElem> created;
    ReferenceOutputs outputs;
    HRESULT hr = CoCreateInstance(*member.clsid, nullptr, CLSCTX_INPROC_SERVER,
                                  cvplat::InterfaceTraits<IElem>::iid(), created.put_void());
    if (SUCCEEDED(hr)) {
      XMLSerialize* part = cvplat::FacetOf<XMLSerialize>(created.get());
      hr = part ? LoadNode(*part, node, context, Derived::kLoadsReferences ? &outputs : nullptr, created.get())
                : E_ZELCONFIG_UNEXPECTED;
    }
    if (FAILED(hr)) return ReportMemberLoadFailure(hr, member.typeName, outputs.id);
    cvplat::ComPtr<IElem> element = std::move(created);
    if (outputs.object) {
      element.reset();
      if (FAILED(outputs.object->QueryInterface(cvplat::InterfaceTraits<IElem>::iid(), element.put_void())) ||
          !cvplat::FacetOf<ElemImpl>(element.get()))
        return ReportLoadError(Derived::kClassId, E_ZELCONFIG_REFERENCE_INVALID, member.typeName, outputs.id);
    }
    hr = Add(element.get());
    if (FAILED(hr) && Derived::kLeavesRefusedMembersOut) {
      DiscardErrorRecord();
      return S_OK;
    }
    return hr;
  }

  HRESULT ReportMemberLoadFailure(HRESULT hr, std::u16string_view typeName, LONG id) const {
    const bool missing = hr == E_ZELCONFIG_REFERENCE_NOT_FOUND;
    switch (Derived::kMemberLoadFailure) {
      case MemberLoadFailure::UnexpectedUnlessMissing:
        return ReportLoadError(Derived::kClassId, missing ? hr : E_ZELCONFIG_UNEXPECTED, typeName, id);
      case MemberLoadFailure::OwnStatusUnlessMissing:
        return ReportLoadError(Derived::kClassId, hr, typeName, missing ? id : 0);
      case MemberLoadFailure::AsItIs:
        return ReportLoadError(Derived::kClassId, hr, typeName, id);
      case MemberLoadFailure::AlwaysUnexpected:
        break;
    }
    return ReportLoadError(Derived::kClassId, E_ZELCONFIG_UNEXPECTED, typeName, 0);
  }

  Entries entries_;
};

}  // namespace corvane
