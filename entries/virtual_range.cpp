/*
 * Adds StartingPhysicalIndex to the Min, Max and Name members that come from RangeElement, and
 * lists all four for dispatch and for storage. The tables are static and shared by all ranges, so
 * the storage entries name members of the class, not fields of one object.
 */
#include "entries/virtual_range.h"

#include <array>

namespace corvane {

// Reported like every other getter, so a missing result location is never written through.
HRESULT ZelVirtualRange::get_StartingPhysicalIndex(LONG* pVal) {
  return GetNumber(kClassId, startingPhysicalIndex_, pVal, u"get_StartingPhysicalIndex");
}

// There is no comparison with Min or Max, so the three can be set in any order.
HRESULT ZelVirtualRange::put_StartingPhysicalIndex(LONG newVal) {
  startingPhysicalIndex_ = newVal;
  return S_OK;
}

std::span<const cvplat::DispMember> ZelVirtualRange::DispatchTable() {
  using I = IZelVirtualRange;
  // The returned span points into this array, which must stay static to outlive the call.
  static const std::array<cvplat::DispMember, 8> table{
      CVPLAT_DISP_GET(I, "Min", 1, get_Min),
      CVPLAT_DISP_PUT(I, "Min", 1, put_Min),
      CVPLAT_DISP_GET(I, "Max", 2, get_Max),
      CVPLAT_DISP_PUT(I, "Max", 2, put_Max),
      CVPLAT_DISP_GET(I, "Name", 3, get_Name),
      CVPLAT_DISP_PUT(I, "Name", 3, put_Name),
      CVPLAT_DISP_GET(I, "StartingPhysicalIndex", 4, get_StartingPhysicalIndex),
      CVPLAT_DISP_PUT(I, "StartingPhysicalIndex", 4, put_StartingPhysicalIndex),
  };
  return table;
}

std::span<const StoredProperty> ZelVirtualRange::DeclareProperties() const {
  using R = ZelVirtualRange;
  // The size has to follow the list: an extra entry does not compile, while a missing one leaves a
  // blank property at the end.
  static const std::array<StoredProperty, 4> table{{
      {u"Name", StoredType::String, &StoredField<R, &R::name_>},
      {u"Max", StoredType::Integer, &StoredField<R, &R::max_>},
      {u"Min", StoredType::Integer, &StoredField<R, &R::min_>},
      {u"StartingPhysicalIndex", StoredType::Integer, &StoredField<R, &R::startingPhysicalIndex_>},
  }};
  return table;
}

}  // namespace corvane
