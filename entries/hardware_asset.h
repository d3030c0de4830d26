// ZelHardwareAsset: one instrument, addressed by its I/O resource descriptor, with the data
// components that describe it. Sessions that use it are recorded in its referrer list.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>

#include <span>
#include <string>

#include "collections/coll_element.h"
#include "entries/config_component.h"

namespace corvane {

class ZelHardwareAsset final : public ConfigComponentImpl<ZelHardwareAsset, IZelHardwareAsset>,
                               public ZelConfigComponent,
                               public ZelGlobalCollElement {
 public:
  static constexpr CLSID kClassId = CLSID_ZelHardwareAsset;
  static constexpr IID kFacetId = CLSID_ZelHardwareAsset;
  using FacetsOfBases = cvplat::FacetList<ZelConfigComponent, ZelCSComponentBase, ZelCollElement,
                                          ZelGlobalCollElement, XMLSerialize>;

  // The owner kind tells the shared base that this component is a hardware asset.
  ZelHardwareAsset() : ZelConfigComponent(kHardwareAssetOwner, kClassId) {}

  HRESULT get_IOResourceDescriptor(BSTR* pVal) override;
  HRESULT put_IOResourceDescriptor(BSTR newVal) override;

  static std::span<const cvplat::DispMember> DispatchTable();
  std::span<const StoredProperty> DeclareProperties() const override;
  HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) override;
  std::u16string CollectionKey() const override { return std::u16string(NameValue().view()); }

 private:
  // ConstructOwnParts is private, and this lets the base template reach it.
  friend ConfigComponentImpl<ZelHardwareAsset, IZelHardwareAsset>;
  HRESULT ConstructOwnParts();

  // Starts as empty text, and the setter refuses null.
  cvplat::Bstr ioResourceDescriptor_;
};

}  // namespace corvane
