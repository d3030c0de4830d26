#include "entries/driver_session.h"

#include <array>

#include "entries/property_access.h"

namespace corvane {

// If the session's parts fail, the method returns before any option is touched.
HRESULT ZelDriverSession::ConstructOwnParts() {
  const HRESULT hr = SessionImpl::ConstructOwnParts();
  if (FAILED(hr)) return hr;
  driverSetup_ = cvplat::Bstr(u"");
  // These assignments run after the header's initializers and override them, so a changed default
  // has to be changed in both places.
  cache_ = VARIANT_TRUE;
  interchangeCheck_ = VARIANT_FALSE;
  queryInstrStatus_ = VARIANT_FALSE;
  rangeCheck_ = VARIANT_TRUE;
  recordCoercions_ = VARIANT_FALSE;
  simulate_ = VARIANT_FALSE;
  return S_OK;
}

HRESULT ZelDriverSession::get_DriverSetup(BSTR* pVal) {
  return GetText(kClassId, driverSetup_, pVal, u"get_DriverSetup");
}

HRESULT ZelDriverSession::put_DriverSetup(BSTR newVal) { return SetText(driverSetup_, newVal); }

std::span<const cvplat::DispMember> ZelDriverSession::DispatchTable() {
  using I = IZelDriverSession;
  // Seven properties with a getter and a setter each make 14 entries. An array size larger than
  // the list would compile and leave blank entries at the end. The table is static because the
  // returned span only points into it.
  static const auto table = JoinedTable(
      SessionMembers(), std::array<cvplat::DispMember, 14>{
                            CVPLAT_DISP_GET(I, "DriverSetup", 7, get_DriverSetup),
                            CVPLAT_DISP_PUT(I, "DriverSetup", 7, put_DriverSetup),
                            CVPLAT_DISP_GET(I, "Cache", 8, get_Cache),
                            CVPLAT_DISP_PUT(I, "Cache", 8, put_Cache),
                            CVPLAT_DISP_GET(I, "InterchangeCheck", 9, get_InterchangeCheck),
                            CVPLAT_DISP_PUT(I, "InterchangeCheck", 9, put_InterchangeCheck),
                            CVPLAT_DISP_GET(I, "QueryInstrStatus", 10, get_QueryInstrStatus),
                            CVPLAT_DISP_PUT(I, "QueryInstrStatus", 10, put_QueryInstrStatus),
                            CVPLAT_DISP_GET(I, "RangeCheck", 11, get_RangeCheck),
                            CVPLAT_DISP_PUT(I, "RangeCheck", 11, put_RangeCheck),
                            CVPLAT_DISP_GET(I, "RecordCoercions", 12, get_RecordCoercions),
                            CVPLAT_DISP_PUT(I, "RecordCoercions", 12, put_RecordCoercions),
                            CVPLAT_DISP_GET(I, "Simulate", 13, get_Simulate),
                            CVPLAT_DISP_PUT(I, "Simulate", 13, put_Simulate),
                        });
  return table;
}

HRESULT ZelDriverSession::WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) {
  bool definition = false;
  cvplat::xml::OpenElement node = BeginObject(parent, context, "ZelDriverSession", &definition);
  if (!definition) return S_OK;
  const HRESULT hr = WriteSessionChildren(node, context);
  WriteValues(node, context,
              {u"Cache", u"DriverSetup", u"InterchangeCheck", u"QueryInstrStatus", u"RangeCheck",
               u"RecordCoercions", u"Simulate"});
  return hr;
}

// The session's values first, then the options in the store file's alphabetical order.
std::span<const StoredProperty> ZelDriverSession::DeclareProperties() const {
  using D = ZelDriverSession;
  // Being static constexpr, the table is shared by all driver sessions; its entries name members,
  // not one object's values.
  static constexpr auto table = WithSessionProperties(std::array<StoredProperty, 7>{{
      {u"Cache", StoredType::Boolean, &StoredField<D, &D::cache_>},
      {u"DriverSetup", StoredType::String, &StoredField<D, &D::driverSetup_>},
      {u"InterchangeCheck", StoredType::Boolean, &StoredField<D, &D::interchangeCheck_>},
      {u"QueryInstrStatus", StoredType::Boolean, &StoredField<D, &D::queryInstrStatus_>},
      {u"RangeCheck", StoredType::Boolean, &StoredField<D, &D::rangeCheck_>},
      {u"RecordCoercions", StoredType::Boolean, &StoredField<D, &D::recordCoercions_>},
      {u"Simulate", StoredType::Boolean, &StoredField<D, &D::simulate_>},
  }});
  return table;
}

}  // namespace corvane
