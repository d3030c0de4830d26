// Driver sessions, keyed by name.
#pragma once

#include "collections/global_collection.h"
#include "entries/session_base.h"

namespace corvane {

// Adds only identity and types to the shared template: the slot argument makes this the store's
// global collection when the record's driverSessions names it, with elements reached as
// ZelSessionBase.
class ZelDriverSessionCollection final
    : public GlobalCollection<ZelDriverSessionCollection, IZelDriverSessionCollection,
                              IZelDriverSession, ZelSessionBase,
                              &ZelStoreCollections::driverSessions> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelDriverSessionCollection;
  static constexpr IID kFacetId = kClassId;
};

}  // namespace corvane
