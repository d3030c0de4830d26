// A numeric range of a physical name. Min and Max take any value; no order between them is kept.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>

#include <span>
#include <string>

#include "collections/coll_element.h"
#include "persistence/xml_serialize.h"

namespace corvane {

class ZelPhysicalRange final : public cvplat::AutomationObject<ZelPhysicalRange, IZelPhysicalRange>,
                               public XMLSerialize,
                               public ZelCollElement {
 public:
  static constexpr CLSID kClassId = CLSID_ZelPhysicalRange;
  static constexpr IID kFacetId = CLSID_ZelPhysicalRange;
  using FacetsOfBases = cvplat::FacetList<XMLSerialize, ZelCollElement>;

  HRESULT get_Max(LONG* pVal) override;
  HRESULT put_Max(LONG newVal) override;
  HRESULT get_Min(LONG* pVal) override;
  HRESULT put_Min(LONG newVal) override;
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR newVal) override;

  static std::span<const cvplat::DispMember> DispatchTable();
  std::span<const StoredProperty> DeclareProperties() const override;
  std::u16string CollectionKey() const override { return std::u16string(name_.view()); }

 private:
  HRESULT FinalConstruct() override;

  cvplat::Bstr name_;
  LONG max_ = 0;
  LONG min_ = 0;
};

}  // namespace corvane
