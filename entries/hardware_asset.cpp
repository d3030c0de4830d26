#include "entries/hardware_asset.h"

#include <array>

#include "entries/property_access.h"

namespace corvane {

HRESULT ZelHardwareAsset::ConstructOwnParts() {
  ioResourceDescriptor_ = cvplat::Bstr(u"");
  return S_OK;
}

HRESULT ZelHardwareAsset::get_IOResourceDescriptor(BSTR* pVal) {
  return GetText(kClassId, ioResourceDescriptor_, pVal, u"get_IOResourceDescriptor");
}

// An empty descriptor is accepted; only an absent one is refused.
HRESULT ZelHardwareAsset::put_IOResourceDescriptor(BSTR newVal) {
  // The copy is complete before the assignment starts, so if it throws, the old descriptor stays.
  return cvplat::Guarded([&] {
    // Automation code often treats a null BSTR as an empty string; here the two differ.
    if (!newVal) return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"put_IOResourceDescriptor");
    ioResourceDescriptor_ = cvplat::Bstr::CopyOf(newVal);
    return S_OK;
  });
}

std::span<const cvplat::DispMember> ZelHardwareAsset::DispatchTable() {
  using I = IZelHardwareAsset;
  // The descriptor's DISPID 3 lies between the shared members' 1, 2 and 4, so a new member must
  // avoid all four.
  static const auto table = JoinedTable(
      ComponentMembers(/*name=*/1, /*description=*/2, /*dataComponents=*/4),
      std::array<cvplat::DispMember, 2>{
          CVPLAT_DISP_GET(I, "IOResourceDescriptor", 3, get_IOResourceDescriptor),
          CVPLAT_DISP_PUT(I, "IOResourceDescriptor", 3, put_IOResourceDescriptor),
      });
  return table;
}

HRESULT ZelHardwareAsset::WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) {
  bool definition = false;
  cvplat::xml::OpenElement node = BeginObject(parent, context, "ZelHardwareAsset", &definition);
  if (!definition) return S_OK;
  const HRESULT hr = WriteComponentHead(node, context);
  WriteValues(node, context, {u"IOResourceDescriptor"});
  return hr;
}

std::span<const StoredProperty> ZelHardwareAsset::DeclareProperties() const {
  static constexpr auto table = WithComponentProperties(std::array<StoredProperty, 1>{{
      {u"IOResourceDescriptor", StoredType::String,
       &StoredField<ZelHardwareAsset, &ZelHardwareAsset::ioResourceDescriptor_>},
  }});
  return table;
}

}  // namespace corvane
