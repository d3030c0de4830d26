#include "entries/config_component.h"

#include "entries/child_collection.h"
#include "entries/data_component_collection.h"
#include "entries/property_access.h"
#include "reporting/error_reporting.h"

namespace corvane {

ZelConfigComponent::~ZelConfigComponent() = default;

HRESULT ZelConfigComponent::ConstructComponent() {
  name_ = cvplat::Bstr(u"");
  description_ = cvplat::Bstr(u"");
  return CreateChildCollection(&dataComponents_, &dataComponentsImpl_);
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
    dataComponentsImpl_->SetStore(Store());
    dataComponentsImpl_->SetOwnerKind(ownerKind_);
    dataComponents_.CopyTo(out);
    return S_OK;
  });
}

std::span<const StoredProperty> ZelConfigComponent::DeclareProperties() const {
  static constexpr std::array<StoredProperty, 2> table = ComponentProperties();
  return table;
}

}  // namespace corvane
