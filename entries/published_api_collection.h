// Published APIs, keyed by their composite key Name.Major.Minor.Type. The store's collection and
// the local collections of software modules are of this class, and hold the same API objects.
#pragma once

#include "collections/global_collection.h"
#include "entries/published_api.h"

namespace corvane {

// "Dmm.1.0.COM": name, both versions in decimal and the type; the last dot stays for an empty type.
std::u16string PublishedApiKey(std::u16string_view name, LONG major, LONG minor,
                               std::u16string_view type);

class ZelPublishedAPICollection final
    : public GlobalCollection<ZelPublishedAPICollection, IZelPublishedAPICollection,
                              IZelPublishedAPI, ZelPublishedAPI, &ZelStoreCollections::publishedApis> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelPublishedAPICollection;
  static constexpr IID kFacetId = kClassId;
  static constexpr std::string_view kXmlElement = "PublishedAPIs";
  static constexpr std::u16string_view kMemberElement = u"ZelPublishedAPI";
  static constexpr CLSID kMemberClassId = CLSID_ZelPublishedAPI;
  // A module's local collection holds APIs the store's collection holds too.
  static constexpr bool kElementsShared = true;
  // Refusals name composite keys only; a refused position is not named.
  static constexpr bool kNamesRefusedPosition = false;

  // A string index is combined with the other three inputs into a composite key; any other
  // index is a position and the other inputs are ignored.
  HRESULT get_Item(VARIANT index, LONG majorVersion, LONG minorVersion, BSTR type,
                   IZelPublishedAPI** result) override;
  HRESULT Remove(VARIANT index, LONG majorVersion, LONG minorVersion, BSTR type) override;

 protected:
  // The composite key; the name must not be empty and the type must be set.
  HRESULT ReadAddKey(IZelPublishedAPI* element, const ZelPublishedAPI*, std::u16string* key) override;
  // The store the API belongs to must be this collection's; a local collection takes only APIs
  // that already belong to a store.
  HRESULT CheckAdd(ZelPublishedAPI* impl, IZelPublishedAPI* element, const SortedKey& key) override;
  // A collection of a store links the API to it; one of no store leaves the API's link as it is.
  void LinkAdded(ZelPublishedAPI* impl) override;
  // Only the store's own collection unlinks the API from the store; a module's keeps the link.
  void UnlinkRemoved(ZelPublishedAPI* impl, bool clearing) override;
};

}  // namespace corvane
