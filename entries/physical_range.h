// A numeric range of a physical name. Min and Max take any value; no order between them is kept.
#pragma once

#include <span>

#include "entries/range_element.h"

namespace corvane {

class ZelPhysicalRange final : public RangeElement<ZelPhysicalRange, IZelPhysicalRange> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelPhysicalRange;
  static constexpr std::string_view kXmlElement = "ZelPhysicalRange";
  static constexpr IID kFacetId = CLSID_ZelPhysicalRange;

  static std::span<const cvplat::DispMember> DispatchTable();
  std::span<const StoredProperty> DeclareProperties() const override;
};

}  // namespace corvane
