// Logical names, keyed by name. Logical names keep no referrer list, so removal is never refused.
// Leaving a store clears a logical name's store link, so it no longer counts as a referrer of its
// session in that store and the session can then be removed.
#pragma once

#include "collections/global_collection.h"
#include "entries/logical_name.h"

namespace corvane {

class ZelLogicalNameCollection final
    : public GlobalCollection<ZelLogicalNameCollection, IZelLogicalNameCollection, IZelLogicalName,
                              ZelLogicalName, &ZelStoreCollections::logicalNames> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelLogicalNameCollection;
  static constexpr IID kFacetId = kClassId;
  static constexpr std::string_view kXmlElement = "LogicalNames";
  static constexpr std::u16string_view kMemberElement = u"ZelLogicalName";
  static constexpr CLSID kMemberClassId = CLSID_ZelLogicalName;
  // Logical names are never referred to: each element is read as a definition.
  static constexpr MemberLoadFailure kMemberLoadFailure = MemberLoadFailure::AlwaysUnexpected;
  static constexpr bool kLoadsReferences = false;

 protected:
  // In a store, a logical name that refers to a session comes in only when the store's Sessions
  // collection holds a session of that name.
  HRESULT CheckAdd(ZelLogicalName* impl, IZelLogicalName* element, const SortedKey& key) override;
};

}  // namespace corvane
