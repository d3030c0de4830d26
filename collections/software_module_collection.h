// Software modules, keyed by name. Modules keep no referrer list.
#pragma once

#include "collections/global_collection.h"
#include "entries/software_module.h"

namespace corvane {

class ZelSoftwareModuleCollection final
    : public GlobalCollection<ZelSoftwareModuleCollection, IZelSoftwareModuleCollection,
                              IZelSoftwareModule, ZelSoftwareModule,
                              &ZelStoreCollections::softwareModules> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelSoftwareModuleCollection;
  static constexpr IID kFacetId = kClassId;
};

}  // namespace corvane
