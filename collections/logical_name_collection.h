// Logical names, keyed by name. Logical names keep no referrer list, so removal is never refused.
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
};

}  // namespace corvane
