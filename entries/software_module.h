// ZelSoftwareModule: one installed instrument driver. How a client loads it (ProgID, a module path
// for 32-bit and one for 64-bit processes, an assembly-qualified class name), its prefix and
// supported models, the settings it declares (its data components), the published APIs it
// implements and the physical names it knows.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <span>
#include <string>

#include "collections/coll_element.h"
#include "collections/held_reference.h"
#include "entries/config_component.h"

namespace corvane {

class ZelPhysicalNameCollection;
class ZelPublishedAPICollection;

class ZelSoftwareModule final : public ConfigComponentImpl<ZelSoftwareModule, IZelSoftwareModule2>,
                                public ZelConfigComponent,
                                public ZelCollElement {
 public:
  static constexpr CLSID kClassId = CLSID_ZelSoftwareModule;
  static constexpr IID kFacetId = CLSID_ZelSoftwareModule;
  using FacetsOfBases =
      cvplat::FacetList<ZelConfigComponent, ZelCSComponentBase, ZelCollElement, XMLSerialize>;

  ZelSoftwareModule() : ZelConfigComponent(kSoftwareModuleOwner, kClassId) {}

  HRESULT get_ProgID(BSTR* pVal) override;
  HRESULT put_ProgID(BSTR newVal) override;
  HRESULT get_ModulePath(BSTR* pVal) override;
  HRESULT put_ModulePath(BSTR newVal) override;
  HRESULT get_Prefix(BSTR* pVal) override;
  HRESULT put_Prefix(BSTR newVal) override;
  HRESULT get_SupportedInstrumentModels(BSTR* pVal) override;
  HRESULT put_SupportedInstrumentModels(BSTR newVal) override;
  HRESULT get_PublishedAPIs(IZelPublishedAPICollection** pVal) override;
  HRESULT get_PhysicalNames(IZelPhysicalNameCollection** pVal) override;
  HRESULT get_AssemblyQualifiedClassName(BSTR* pVal) override;
  HRESULT put_AssemblyQualifiedClassName(BSTR newVal) override;
  HRESULT get_ModulePath32(BSTR* pVal) override;
  HRESULT put_ModulePath32(BSTR newVal) override;
  HRESULT get_ModulePath64(BSTR* pVal) override;
  HRESULT put_ModulePath64(BSTR newVal) override;

  static std::span<const cvplat::DispMember> DispatchTable();
  std::span<const StoredProperty> DeclareProperties() const override;
  // Written a second time, a module is a "ZelSoftwareModuleRef".
  HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) override;
  HRESULT ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) override;
  std::u16string CollectionKey() const override { return std::u16string(NameValue().view()); }

  // --- used inside the library ---------------------------------------------------------------

  // Joins or leaves a store together with the collections that take part in it: the published
  // APIs and the data components. The physical names belong to no store. Hides the plain
  // store-link setters, so the global collection's linking steps reach these.
  void SetStore(const StoreLink& store);
  void ClearStore() { SetStore(StoreLink()); }

  // The local published-API collection, without the getter's effects.
  ZelPublishedAPICollection* PublishedApiCollection() const { return publishedApis_.impl(); }

 private:
  friend ConfigComponentImpl<ZelSoftwareModule, IZelSoftwareModule2>;
  HRESULT ConstructOwnParts();
  HRESULT GetModuleText(const cvplat::Bstr& field, BSTR* out, std::u16string_view operation) const;

  cvplat::Bstr modulePath32_;
  cvplat::Bstr modulePath64_;
  cvplat::Bstr progId_;
  cvplat::Bstr prefix_;
  cvplat::Bstr supportedInstrumentModels_;
  cvplat::Bstr assemblyQualifiedClassName_;
  HeldReference<IZelPhysicalNameCollection, ZelPhysicalNameCollection> physicalNames_;
  HeldReference<IZelPublishedAPICollection, ZelPublishedAPICollection> publishedApis_;
};

}  // namespace corvane
