/*
 * Lists the members of a physical range for automation callers and for persistence; the fields and
 * accessors themselves come from RangeElement.
 */
#include "entries/physical_range.h"

#include <array>

namespace corvane {

std::span<const cvplat::DispMember> ZelPhysicalRange::DispatchTable() {
  // The getter and setter of a property share one DISPID; the kind of invocation tells them apart.
  static const std::array<cvplat::DispMember, 6> table{
      CVPLAT_DISP_GET(IZelPhysicalRange, "Max", 1, get_Max),
      CVPLAT_DISP_PUT(IZelPhysicalRange, "Max", 1, put_Max),
      CVPLAT_DISP_GET(IZelPhysicalRange, "Min", 2, get_Min),
      CVPLAT_DISP_PUT(IZelPhysicalRange, "Min", 2, put_Min),
      CVPLAT_DISP_GET(IZelPhysicalRange, "Name", 3, get_Name),
      CVPLAT_DISP_PUT(IZelPhysicalRange, "Name", 3, put_Name),
  };
  return table;
}

std::span<const StoredProperty> ZelPhysicalRange::DeclareProperties() const {
  // Static, since the returned span only points at the table, which must outlive the call.
  static const std::array<StoredProperty, 3> table{{
      {u"Name", StoredType::String, &StoredField<ZelPhysicalRange, &ZelPhysicalRange::name_>},
      {u"Max", StoredType::Integer, &StoredField<ZelPhysicalRange, &ZelPhysicalRange::max_>},
      {u"Min", StoredType::Integer, &StoredField<ZelPhysicalRange, &ZelPhysicalRange::min_>},
  }};
  return table;
}

}  // namespace corvane
