// A numeric range of a virtual name. Min, Max and StartingPhysicalIndex take any value.
#pragma once

#include <span>

#include "entries/range_element.h"

namespace corvane {

class ZelVirtualRange final : public RangeElement<ZelVirtualRange, IZelVirtualRange> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelVirtualRange;
  static constexpr std::string_view kXmlElement = "ZelVirtualRange";
  static constexpr IID kFacetId = CLSID_ZelVirtualRange;

  HRESULT get_StartingPhysicalIndex(LONG* pVal) override;
  HRESULT put_StartingPhysicalIndex(LONG newVal) override;

  static std::span<const cvplat::DispMember> DispatchTable();
  std::span<const StoredProperty> DeclareProperties() const override;

 private:
  LONG startingPhysicalIndex_ = 0;
};

}  // namespace corvane
