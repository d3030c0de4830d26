// ZelPublishedAPI: an instrument programming interface with a major and minor version and a type.
// Collections hold it under its composite key Name.Major.Minor.Type, so all four setters keep
// the key in step with every collection that holds it.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>

#include <span>
#include <string>
#include <string_view>

#include "collections/coll_element.h"
#include "collections/component_base.h"
#include "persistence/xml_serialize.h"

namespace corvane {

class ZelPublishedAPI final : public cvplat::AutomationObject<ZelPublishedAPI, IZelPublishedAPI>,
                              public XMLSerialize,
                              public ZelCSComponentBase,
                              public ZelGlobalCollElement {
 public:
  static constexpr CLSID kClassId = CLSID_ZelPublishedAPI;
  static constexpr IID kFacetId = CLSID_ZelPublishedAPI;
  using FacetsOfBases = cvplat::FacetList<ZelCSComponentBase, ZelCollElement, ZelGlobalCollElement, XMLSerialize>;

  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR newVal) override;
  HRESULT get_MajorVersion(LONG* pVal) override;
  HRESULT put_MajorVersion(LONG newVal) override;
  HRESULT get_MinorVersion(LONG* pVal) override;
  HRESULT put_MinorVersion(LONG newVal) override;
  HRESULT get_Type(BSTR* pVal) override;
  HRESULT put_Type(BSTR newVal) override;

  static std::span<const cvplat::DispMember> DispatchTable();
  std::span<const StoredProperty> DeclareProperties() const override;
  HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) override {
    bool definition = false;
    cvplat::xml::OpenElement node = BeginObject(parent, context, "ZelPublishedAPI", &definition);
    if (definition) WriteAllValues(node, context);
    return S_OK;
  }
  // The composite key; also the detail of rename failures and of references that name the API.
  std::u16string CollectionKey() const override;

 private:
  HRESULT FinalConstruct() override;
  HRESULT Report(HRESULT code, std::u16string_view operation, std::u16string_view detail = {}) const;
  // Name and Type: a value is required; a set value that changes is passed to the collections.
  HRESULT SetKeyText(cvplat::Bstr& field, BSTR newVal, std::u16string_view operation);
  // Stores value in field; when rekey is set, every owner re-keys the element under the new
  // composite key, and a refusal brings the previous value back.
  template <class Value>
  HRESULT StoreKeyPart(Value& field, Value value, bool rekey, std::u16string_view operation);

  cvplat::Bstr name_;
  LONG majorVersion_ = 0;
  LONG minorVersion_ = 0;
  cvplat::Bstr type_;
};

}  // namespace corvane
