// Sessions (and, in the store, every driver session too), keyed by name.
#pragma once

#include "collections/global_collection.h"
#include "entries/session_base.h"

namespace corvane {

class ZelSessionCollection final
    : public GlobalCollection<ZelSessionCollection, IZelSessionCollection, IZelSession,
                              ZelSessionBase, &ZelStoreCollections::sessions> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelSessionCollection;
  static constexpr IID kFacetId = kClassId;
};

}  // namespace corvane
