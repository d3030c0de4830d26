// A numeric range of a virtual name. Min, Max and StartingPhysicalIndex take any value.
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

class ZelVirtualRange final : public cvplat::AutomationObject<ZelVirtualRange, IZelVirtualRange>,
                              public XMLSerialize,
                              public ZelCollElement {
 public:
  static constexpr CLSID kClassId = CLSID_ZelVirtualRange;
  static constexpr IID kFacetId = CLSID_ZelVirtualRange;
  using FacetsOfBases = cvplat::FacetList<XMLSerialize, ZelCollElement>;

  HRESULT get_Min(LONG* pVal) override;
  HRESULT put_Min(LONG newVal) override;
  HRESULT get_Max(LONG* pVal) override;
  HRESULT put_Max(LONG newVal) override;
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR newVal) override;
  HRESULT get_StartingPhysicalIndex(LONG* pVal) override;
  HRESULT put_StartingPhysicalIndex(LONG newVal) override;

  static std::span<const cvplat::DispMember> DispatchTable();
  std::span<const StoredProperty> DeclareProperties() const override;
  std::u16string CollectionKey() const override { return std::u16string(name_.view()); }

 private:
  HRESULT FinalConstruct() override;

  cvplat::Bstr name_;
  LONG max_ = 0;
  LONG min_ = 0;
  LONG startingPhysicalIndex_ = 0;
};

}  // namespace corvane
