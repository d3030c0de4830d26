// ZelConfigComponent: what hardware assets, software modules, sessions and driver sessions share:
// Name, Description, the entry's own DataComponents collection, the owner kind that collection is
// told, and the class identity every failure is reported with.
//
// ConfigComponentImpl<Derived, Interface> implements the matching interface members once for every
// concrete class: Derived derives from it, from ZelConfigComponent (directly or through a shared
// base such as ZelSessionBase) and from one of the element bases.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <algorithm>
#include <array>
#include <span>

#include "collections/coll_element.h"
#include "collections/component_base.h"
#include "collections/held_reference.h"
#include "entries/joined_table.h"
#include "entries/data_component_base.h"  // the owner kinds
#include "persistence/xml_serialize.h"

namespace corvane {

class ZelDataComponentCollection;

class ZelConfigComponent : public XMLSerialize, public ZelCSComponentBase {
 public:
  static constexpr IID kFacetId = {0x83AFFE61, 0x821C, 0x4FB9, {0xA0, 0x67, 0xAD, 0xC2, 0xFD, 0xD8, 0xDE, 0x95}};

  ~ZelConfigComponent() override;

  // Empty Name and Description and a new DataComponents collection, created by class identity.
  // Run from the concrete class's FinalConstruct, where a failure can still be returned.
  HRESULT ConstructComponent();

  HRESULT GetName(BSTR* out) const;
  // The rename protocol: element is this entry's element part, whose owners re-key it.
  HRESULT Rename(ZelCollElement& element, BSTR newValue);
  HRESULT GetDescription(BSTR* out) const;
  HRESULT SetDescription(BSTR newValue);
  // Hands out the collection and tells it, on every read, the current store and owner kind.
  HRESULT GetDataComponents(IZelDataComponentCollection** out);

  std::span<const StoredProperty> DeclareProperties() const override;
  // Claims the entry's "DataComponents", read into the collection the getter hands out.
  HRESULT ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) override;

  const cvplat::Bstr& NameValue() const { return name_; }
  LONG OwnerKind() const { return ownerKind_; }
  // The entry's own data components, without the getter's effects (store and owner kind).
  ZelDataComponentCollection* DataComponentsPart() const { return dataComponents_.impl(); }
  REFCLSID ClassId() const { return *classId_; }
  HRESULT Report(HRESULT code, std::u16string_view operation, std::u16string_view detail = {}) const;

 protected:
  // "Name", "Description" and "DataComponents", with which every entry's definition begins.
  HRESULT WriteComponentHead(cvplat::xml::OpenElement& node, WriteContext& context);

  // ownerKind: kHardwareAssetOwner, kSoftwareModuleOwner or kSessionOwner.
  ZelConfigComponent(LONG ownerKind, REFCLSID classId) : ownerKind_(ownerKind), classId_(&classId) {}

  // Name and Description followed by a concrete class's own stored properties.
  template <std::size_t N>
  static constexpr std::array<StoredProperty, 2 + N> WithComponentProperties(
      const std::array<StoredProperty, N>& own) {
    return JoinedTable(ComponentProperties(), own);
  }

 private:
  static constexpr std::array<StoredProperty, 2> ComponentProperties() {
    return {{
        {u"Name", StoredType::String, &StoredField<ZelConfigComponent, &ZelConfigComponent::name_>},
        {u"Description", StoredType::String,
         &StoredField<ZelConfigComponent, &ZelConfigComponent::description_>},
    }};
  }

  cvplat::Bstr name_;
  cvplat::Bstr description_;
  HeldReference<IZelDataComponentCollection, ZelDataComponentCollection> dataComponents_;
  const LONG ownerKind_;
  const CLSID* classId_;
};

template <class Derived, class Interface>
class ConfigComponentImpl : public cvplat::AutomationObject<Derived, Interface> {
 public:
  HRESULT get_Name(BSTR* pVal) override { return component().GetName(pVal); }
  HRESULT put_Name(BSTR newVal) override { return component().Rename(self(), newVal); }
  HRESULT get_Description(BSTR* pVal) override { return component().GetDescription(pVal); }
  HRESULT put_Description(BSTR newVal) override { return component().SetDescription(newVal); }
  HRESULT get_DataComponents(IZelDataComponentCollection** pVal) override {
    return component().GetDataComponents(pVal);
  }

  // The dispatch entries of the members above, under the interface's own DISPIDs.
  static constexpr std::array<cvplat::DispMember, 5> ComponentMembers(DISPID name, DISPID description,
                                                                      DISPID dataComponents) {
    return {
        CVPLAT_DISP_GET(Interface, "Name", name, get_Name),
        CVPLAT_DISP_PUT(Interface, "Name", name, put_Name),
        CVPLAT_DISP_GET(Interface, "Description", description, get_Description),
        CVPLAT_DISP_PUT(Interface, "Description", description, put_Description),
        CVPLAT_DISP_GET(Interface, "DataComponents", dataComponents, get_DataComponents),
    };
  }

 protected:
  // The component's parts first, then the concrete class's (Derived may hide ConstructOwnParts),
  // the free-threaded marshaler last.
  HRESULT FinalConstruct() override {
    HRESULT hr = component().ConstructComponent();
    if (SUCCEEDED(hr)) hr = self().ConstructOwnParts();
    if (SUCCEEDED(hr)) hr = this->AggregateFreeThreadedMarshaler();
    return hr;
  }
  HRESULT ConstructOwnParts() { return S_OK; }

 private:
  Derived& self() { return static_cast<Derived&>(*this); }
  ZelConfigComponent& component() { return self(); }
};

}  // namespace corvane
