// DataComponentImpl: the one implementation of IZelDataComponent behind all six kinds.
//
// Derived is the kind's class and KindInterface its automation interface (also the primary one,
// the only interface ISupportErrorInfo answers S_OK for). Derived names:
//   kClassId, kTypeWord            its identity and its Type string;
//   kDefaultUsedInSession          only where it differs from "None";
//   HRESULT ConstructKind()        its own construction step (allocations included);
//   KindDispatch(), KindProperties()  std::arrays of its own members and stored properties,
// which follow the common ones in the dispatch and stored-property tables.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>

#include <array>
#include <span>

#include "entries/joined_table.h"
#include "entries/data_component_base.h"

namespace corvane {

template <class Derived, class KindInterface>
class DataComponentImpl : public cvplat::AutomationObject<Derived, KindInterface>,
                          public ZelDataComponentBase {
 public:
  using FacetsOfBases =
      cvplat::FacetList<ZelDataComponentBase, ZelCSComponentBase, ZelCollElement, XMLSerialize>;
  static constexpr std::u16string_view kDefaultUsedInSession = u"None";

  HRESULT get_Name(BSTR* pVal) override { return GetField(name_, pVal, u"get_Name"); }
  HRESULT put_Name(BSTR newVal) override { return SetName(newVal); }
  HRESULT get_Description(BSTR* pVal) override {
    return GetField(description_, pVal, u"get_Description");
  }
  HRESULT put_Description(BSTR newVal) override { return StoreField(description_, newVal); }
  HRESULT get_UsedInSession(BSTR* pVal) override {
    return GetField(usedInSession_, pVal, u"get_UsedInSession");
  }
  HRESULT put_UsedInSession(BSTR newVal) override { return SetUsedInSession(newVal); }
  HRESULT get_Type(BSTR* pVal) override { return GetField(type_, pVal, u"get_Type"); }
  HRESULT get_ReadOnly(VARIANT_BOOL* pVal) override {
    return GetField(readOnly_, pVal, u"get_ReadOnly");
  }
  HRESULT put_ReadOnly(VARIANT_BOOL newVal) override { return StoreField(readOnly_, newVal); }
  HRESULT get_HelpContextID(LONG* pVal) override {
    return GetField(helpContextId_, pVal, u"get_HelpContextID");
  }
  HRESULT put_HelpContextID(LONG newVal) override { return StoreField(helpContextId_, newVal); }
  HRESULT get_HelpFilePath(BSTR* pVal) override {
    return GetField(helpFilePath_, pVal, u"get_HelpFilePath");
  }
  HRESULT put_HelpFilePath(BSTR newVal) override { return StoreField(helpFilePath_, newVal); }
  HRESULT get_SoftwareModuleKey(BSTR* pVal) override {
    return GetField(softwareModuleKey_, pVal, u"get_SoftwareModuleKey");
  }
  HRESULT put_SoftwareModuleKey(BSTR newVal) override { return SetSoftwareModuleKey(newVal); }

  static std::span<const cvplat::DispMember> DispatchTable() {
    using I = KindInterface;
    static const auto table = JoinedTable(
        std::array<cvplat::DispMember, 15>{
            CVPLAT_DISP_GET(I, "Name", 1, get_Name),
            CVPLAT_DISP_PUT(I, "Name", 1, put_Name),
            CVPLAT_DISP_GET(I, "Description", 2, get_Description),
            CVPLAT_DISP_PUT(I, "Description", 2, put_Description),
            CVPLAT_DISP_GET(I, "UsedInSession", 3, get_UsedInSession),
            CVPLAT_DISP_PUT(I, "UsedInSession", 3, put_UsedInSession),
            CVPLAT_DISP_GET(I, "Type", 4, get_Type),
            CVPLAT_DISP_GET(I, "ReadOnly", 5, get_ReadOnly),
            CVPLAT_DISP_PUT(I, "ReadOnly", 5, put_ReadOnly),
            CVPLAT_DISP_GET(I, "HelpContextID", 6, get_HelpContextID),
            CVPLAT_DISP_PUT(I, "HelpContextID", 6, put_HelpContextID),
            CVPLAT_DISP_GET(I, "HelpFilePath", 7, get_HelpFilePath),
            CVPLAT_DISP_PUT(I, "HelpFilePath", 7, put_HelpFilePath),
            CVPLAT_DISP_GET(I, "SoftwareModuleKey", 8, get_SoftwareModuleKey),
            CVPLAT_DISP_PUT(I, "SoftwareModuleKey", 8, put_SoftwareModuleKey),
        },
        Derived::KindDispatch());
    return table;
  }

  // The head and the kind's values; a kind with children writes them in WriteKindChildren.
  HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) override {
    bool definition = false;
    cvplat::xml::OpenElement node = BeginObject(parent, context, Derived::kXmlElement, &definition);
    if (!definition) return S_OK;
    WriteAllValues(node, context);
    return static_cast<Derived*>(this)->WriteKindChildren(node, context);
  }
  HRESULT WriteKindChildren(cvplat::xml::OpenElement&, WriteContext&) { return S_OK; }

  std::span<const StoredProperty> DeclareProperties() const override {
    static const auto table = JoinedTable(CommonProperties(), Derived::KindProperties());
    return table;
  }

 protected:
  DataComponentImpl() : ZelDataComponentBase(Derived::kClassId) {}

  // Defaults first, then the kind's own step; the free-threaded marshaler comes last.
  HRESULT FinalConstruct() override {
    InitializeDefaults(Derived::kTypeWord, Derived::kDefaultUsedInSession);
    const HRESULT hr = static_cast<Derived*>(this)->ConstructKind();
    if (FAILED(hr)) return hr;
    return this->AggregateFreeThreadedMarshaler();
  }

  // Kinds with nothing of their own to construct or declare.
  HRESULT ConstructKind() { return S_OK; }
  static constexpr std::array<cvplat::DispMember, 0> KindDispatch() { return {}; }
  static constexpr std::array<StoredProperty, 0> KindProperties() { return {}; }
};

}  // namespace corvane
