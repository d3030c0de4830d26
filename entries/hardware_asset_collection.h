// Hardware assets, keyed by name. A hardware asset's store link is cleared whenever it leaves a
// hardware-asset collection.
#pragma once

#include "collections/global_collection.h"
#include "entries/hardware_asset.h"

namespace corvane {

class ZelHardwareAssetCollection final
    : public GlobalCollection<ZelHardwareAssetCollection, IZelHardwareAssetCollection,
                              IZelHardwareAsset, ZelHardwareAsset, &ZelStoreCollections::hardwareAssets> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelHardwareAssetCollection;
  static constexpr IID kFacetId = kClassId;
  static constexpr std::string_view kXmlElement = "HardwareAssets";
  static constexpr std::u16string_view kMemberElement = u"ZelHardwareAsset";
  static constexpr CLSID kMemberClassId = CLSID_ZelHardwareAsset;
};

}  // namespace corvane
