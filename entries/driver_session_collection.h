// Driver sessions, keyed by name. In a store every driver session is also in the store's
// Sessions collection: taken in and given up together, names unique across both.
#pragma once

#include "entries/session_base.h"
#include "entries/session_pair_collection.h"

namespace corvane {

class ZelDriverSessionCollection final
    : public SessionPairCollection<ZelDriverSessionCollection, IZelDriverSessionCollection,
                                   IZelDriverSession, &ZelStoreCollections::driverSessions> {
  using Base = SessionPairCollection<ZelDriverSessionCollection, IZelDriverSessionCollection,
                                     IZelDriverSession, &ZelStoreCollections::driverSessions>;

 public:
  static constexpr CLSID kClassId = CLSID_ZelDriverSessionCollection;
  static constexpr IID kFacetId = kClassId;
  static constexpr std::string_view kXmlElement = "DriverSessions";
  static constexpr std::u16string_view kMemberElement = u"ZelDriverSession";
  static constexpr CLSID kMemberClassId = CLSID_ZelDriverSession;
  // A refused driver session is left out of a store being read; the read goes on.
  static constexpr bool kLeavesRefusedMembersOut = true;

 protected:
  // In a store, the name must be free in Sessions too.
  HRESULT CheckAdd(ZelSessionBase* impl, IZelDriverSession* element, const SortedKey& key) override;
  // In a store, the driver session goes into Sessions as well.
  HRESULT Place(IZelDriverSession* element, ZelSessionBase* impl, const SortedKey& key) override;
  HRESULT BeforeRemove(ZelSessionBase* impl, const std::u16string& key) override;
  void ClearedEntry(ZelSessionBase* impl, const std::u16string& key) override;
};

}  // namespace corvane
