// Software modules, keyed by name. Modules keep no referrer list: sessions refer to a module
// without being recorded, so removal is never refused on their account. In a store, a module
// comes in only with published APIs of that store, and its arrival binds the sessions that name
// it; its departure releases the sessions bound to it, which keep its name.
#pragma once

#include "collections/global_collection.h"
#include "entries/software_module.h"

namespace corvane {

class ZelSoftwareModuleCollection final
    : public GlobalCollection<ZelSoftwareModuleCollection, IZelSoftwareModuleCollection,
                              IZelSoftwareModule, ZelSoftwareModule,
                              &ZelStoreCollections::softwareModules> {
  using Base = GlobalCollection<ZelSoftwareModuleCollection, IZelSoftwareModuleCollection,
                                IZelSoftwareModule, ZelSoftwareModule, &ZelStoreCollections::softwareModules>;

 public:
  static constexpr CLSID kClassId = CLSID_ZelSoftwareModuleCollection;
  static constexpr IID kFacetId = kClassId;
  static constexpr std::string_view kXmlElement = "SoftwareModules";
  static constexpr MemberLoadFailure kMemberLoadFailure = MemberLoadFailure::OwnStatus;

 protected:
  // Both the definition and the reference form name a module.
  std::optional<MemberClass> ClaimMember(std::string_view element) const override {
    if (!ElementContains(element, u"ZelSoftwareModule")) return std::nullopt;
    return MemberClass{&CLSID_ZelSoftwareModule, u"ZelSoftwareModule"};
  }
  HRESULT CheckAdd(ZelSoftwareModule* impl, IZelSoftwareModule* element, const SortedKey& key) override;
  void LinkAdded(ZelSoftwareModule* impl) override;
  HRESULT BeforeRemove(ZelSoftwareModule* impl, const std::u16string& key) override;

 private:
  // The published APIs the module implements and those its own API references name must be the
  // very objects the store holds.
  HRESULT CheckPublishedApis(const ZelSoftwareModule& module, const ZelStoreCollections& store) const;
  HRESULT CheckApiReferences(const ZelSoftwareModule& module, const ZelStoreCollections& store) const;
};

}  // namespace corvane
