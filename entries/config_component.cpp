#include "entries/config_component.h"

#include "entries/data_component_collection.h"
#include "entries/property_access.h"
#include "reporting/error_reporting.h"

namespace corvane {

ZelConfigComponent::~ZelConfigComponent() = default;

HRESULT ZelConfigComponent::ConstructComponent() {
  name_ = cvplat::Bstr(u"");
  description_ = cvplat::Bstr(u"");
  return dataComponents_.Create();
}

HRESULT ZelConfigComponent::Report(HRESULT code, std::u16string_view operation,
                                   std::u16string_view detail) const {
  return ReportError(ClassId(), code, operation, detail);
}

HRESULT ZelConfigComponent::GetName(BSTR* out) const {
  return GetText(ClassId(), name_, out, u"get_Name");
}

// The rename protocol is the one a range's put_Name follows: a value is required, and only a
// named entry whose name really changes asks its collections to re-key it.
HRESULT ZelConfigComponent::Rename(ZelCollElement& element, BSTR newValue) {
  return RenameKeyedElement(element, ClassId(), name_, newValue);
}

HRESULT ZelConfigComponent::GetDescription(BSTR* out) const {
  return GetText(ClassId(), description_, out, u"get_Description");
}

HRESULT ZelConfigComponent::SetDescription(BSTR newValue) { return SetText(description_, newValue); }

HRESULT ZelConfigComponent::GetDataComponents(IZelDataComponentCollection** out) {
  return cvplat::Guarded([&] {
    if (!out) return Report(E_ZELCONFIG_INVALID_POINTER, u"get_DataComponents");
    // A collection handed out before this entry joined (or left) a store learns it here.
    dataComponents_.impl()->SetStore(Store());
    dataComponents_.impl()->SetOwnerKind(ownerKind_);
    dataComponents_.CopyTo(out);
    return S_OK;
  });
}

HRESULT ZelConfigComponent::WriteComponentHead(cvplat::xml::OpenElement& node, WriteContext& context) {
  WriteValues(node, context, {u"Name", u"Description"});
  return WriteChild(node, context, dataComponents_.impl());
}

// A failure inside keeps its own record on the thread; the walk above sees a generic failure.
HRESULT ZelConfigComponent::ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) {
  *claimed = ElementIs(NodeName(node), u"DataComponents");
  if (!*claimed) return S_OK;
  cvplat::ComPtr<IZelDataComponentCollection> collection;
  HRESULT hr = GetDataComponents(collection.put());
  if (SUCCEEDED(hr)) hr = LoadNode(*dataComponents_.impl(), node, context, nullptr, nullptr);
  return FAILED(hr) ? E_FAIL : S_OK;
}

std::span<const StoredProperty> ZelConfigComponent::DeclareProperties() const {
  static constexpr std::array<StoredProperty, 2> table = ComponentProperties();
  return table;
}

}  // namespace corvane
