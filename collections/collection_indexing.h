// How a collection interface's Item and Remove reach the collection template, and the dispatch
// table of the five collection members.
//
// An interface whose Item and Remove take an index alone gets both members here, forwarded to the
// template's ItemAt and RemoveAt. The published APIs' interface takes three more inputs (versions
// and type); that collection declares its own members and passes the key they make to the same
// steps.
#pragma once

#include <platform/automation.h>

#include <array>
#include <span>

namespace corvane {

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

template <class IColl, class IElem>
std::span<const cvplat::DispMember> CollectionDispatchTable() {
  // The published APIs are found by name, versions and type; every other collection by index.
  constexpr const char* kIndexNames =
      IndexedByVariantAlone<IColl, IElem> ? "varIndex" : "varIndex,MajorVersion,MinorVersion,Type";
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

}  // namespace corvane
