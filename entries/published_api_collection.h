// Published APIs, keyed by their composite key Name.Major.Minor.Type. The store's collection and
// the local collections of software modules are of this class.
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
  // Dispatch goes through the template's table: its Item and Remove entries take this
  // interface's four inputs.

  // A string index is combined with the other three inputs into a composite key; any other
  // index is a position and the other inputs are ignored.
  HRESULT get_Item(VARIANT index, LONG majorVersion, LONG minorVersion, BSTR type,
                   IZelPublishedAPI** result) override;
  HRESULT Remove(VARIANT index, LONG majorVersion, LONG minorVersion, BSTR type) override;
  // Replaces the common name checks: the composite key, the store the API belongs to, and
  // local collections taking only APIs that already belong to a store.
  HRESULT Add(IZelPublishedAPI* element) override;

  // Removal from a local collection keeps the API's store link.
  void UnlinkRemoved(ZelPublishedAPI* impl, bool clearing);
};

}  // namespace corvane
