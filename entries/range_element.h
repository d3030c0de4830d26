// What physical and virtual ranges share: Min, Max and a Name that is the key in the owning
// range collection. Each range class adds its own interface order, DISPIDs and fields.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>

#include <string>

#include "collections/coll_element.h"
#include "entries/property_access.h"
#include "persistence/xml_serialize.h"

namespace corvane {

template <class Derived, class Interface>
class RangeElement : public cvplat::AutomationObject<Derived, Interface>,
                     public XMLSerialize,
                     public ZelCollElement {
 public:
  using FacetsOfBases = cvplat::FacetList<XMLSerialize, ZelCollElement>;

  HRESULT get_Min(LONG* pVal) override {
    return GetNumber(Derived::kClassId, min_, pVal, u"get_Min");
  }
  HRESULT put_Min(LONG newVal) override {
    min_ = newVal;
    return S_OK;
  }
  HRESULT get_Max(LONG* pVal) override {
    return GetNumber(Derived::kClassId, max_, pVal, u"get_Max");
  }
  HRESULT put_Max(LONG newVal) override {
    max_ = newVal;
    return S_OK;
  }
  HRESULT get_Name(BSTR* pVal) override {
    return GetText(Derived::kClassId, name_, pVal, u"get_Name");
  }
  HRESULT put_Name(BSTR newVal) override {
    return RenameKeyedElement(*this, Derived::kClassId, name_, newVal);
  }

  std::u16string CollectionKey() const override { return std::u16string(name_.view()); }

  // A range holds values only; Derived names its element in kXmlElement.
  HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) override {
    bool definition = false;
    cvplat::xml::OpenElement node = BeginObject(parent, context, Derived::kXmlElement, &definition);
    if (definition) WriteAllValues(node, context);
    return S_OK;
  }

 protected:
  HRESULT FinalConstruct() override {
    name_ = cvplat::Bstr(u"");
    return this->AggregateFreeThreadedMarshaler();
  }

  cvplat::Bstr name_;
  LONG max_ = 0;
  LONG min_ = 0;
};

}  // namespace corvane
