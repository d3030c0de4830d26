#include "entries/physical_range.h"

#include <array>

#include "entries/property_access.h"

namespace corvane {

HRESULT ZelPhysicalRange::FinalConstruct() {
  name_ = cvplat::Bstr(u"");
  return AggregateFreeThreadedMarshaler();
}

HRESULT ZelPhysicalRange::get_Max(LONG* pVal) {
  return GetNumber(kClassId, max_, pVal, u"get_Max");
}

HRESULT ZelPhysicalRange::put_Max(LONG newVal) {
  max_ = newVal;
  return S_OK;
}

HRESULT ZelPhysicalRange::get_Min(LONG* pVal) {
  return GetNumber(kClassId, min_, pVal, u"get_Min");
}

HRESULT ZelPhysicalRange::put_Min(LONG newVal) {
  min_ = newVal;
  return S_OK;
}

HRESULT ZelPhysicalRange::get_Name(BSTR* pVal) {
  return GetText(kClassId, name_, pVal, u"get_Name");
}

HRESULT ZelPhysicalRange::put_Name(BSTR newVal) {
  return SetRangeName(*this, kClassId, name_, newVal);
}

std::span<const cvplat::DispMember> ZelPhysicalRange::DispatchTable() {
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
  static const std::array<StoredProperty, 3> table{{
      {u"Name", StoredType::String, &StoredField<ZelPhysicalRange, &ZelPhysicalRange::name_>},
      {u"Max", StoredType::Integer, &StoredField<ZelPhysicalRange, &ZelPhysicalRange::max_>},
      {u"Min", StoredType::Integer, &StoredField<ZelPhysicalRange, &ZelPhysicalRange::min_>},
  }};
  return table;
}

}  // namespace corvane
