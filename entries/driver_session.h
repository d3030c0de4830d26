// ZelDriverSession: a session that also carries the standard driver options, a driver-setup text
// and six switches. The switches keep the 16-bit value exactly as passed; the store never
// interprets them.
#pragma once

#include <span>

#include "entries/property_access.h"
#include "entries/session_base.h"

namespace corvane {

class ZelDriverSession final : public SessionImpl<ZelDriverSession, IZelDriverSession>,
                               public ZelSessionBase {
 public:
  // Goes to the ZelSessionBase constructor and, through GetSwitch and get_DriverSetup, into the
  // getters' helpers.
  static constexpr CLSID kClassId = CLSID_ZelDriverSession;
  // CLSID and IID are both GUID types, so the class id can double as the facet id.
  static constexpr IID kFacetId = CLSID_ZelDriverSession;
  using FacetsOfBases = cvplat::FacetList<ZelSessionBase, ZelConfigComponent, ZelCSComponentBase,
                                          ZelCollElement, ZelGlobalCollElement, XMLSerialize>;

  // Only the class id is set here; work that can fail is left to ConstructOwnParts, which can
  // return an HRESULT.
  ZelDriverSession() : ZelSessionBase(kClassId) {}

  HRESULT get_DriverSetup(BSTR* pVal) override;
  HRESULT put_DriverSetup(BSTR newVal) override;
  HRESULT get_Cache(VARIANT_BOOL* pVal) override { return GetSwitch(cache_, pVal, u"get_Cache"); }
  HRESULT put_Cache(VARIANT_BOOL newVal) override { return SetSwitch(cache_, newVal); }
  HRESULT get_InterchangeCheck(VARIANT_BOOL* pVal) override {
    return GetSwitch(interchangeCheck_, pVal, u"get_InterchangeCheck");
  }
  HRESULT put_InterchangeCheck(VARIANT_BOOL newVal) override { return SetSwitch(interchangeCheck_, newVal); }
  HRESULT get_QueryInstrStatus(VARIANT_BOOL* pVal) override {
    return GetSwitch(queryInstrStatus_, pVal, u"get_QueryInstrStatus");
  }
  HRESULT put_QueryInstrStatus(VARIANT_BOOL newVal) override { return SetSwitch(queryInstrStatus_, newVal); }
  HRESULT get_RangeCheck(VARIANT_BOOL* pVal) override { return GetSwitch(rangeCheck_, pVal, u"get_RangeCheck"); }
  HRESULT put_RangeCheck(VARIANT_BOOL newVal) override { return SetSwitch(rangeCheck_, newVal); }
  HRESULT get_RecordCoercions(VARIANT_BOOL* pVal) override {
    return GetSwitch(recordCoercions_, pVal, u"get_RecordCoercions");
  }
  HRESULT put_RecordCoercions(VARIANT_BOOL newVal) override { return SetSwitch(recordCoercions_, newVal); }
  HRESULT get_Simulate(VARIANT_BOOL* pVal) override { return GetSwitch(simulate_, pVal, u"get_Simulate"); }
  HRESULT put_Simulate(VARIANT_BOOL newVal) override { return SetSwitch(simulate_, newVal); }

  static std::span<const cvplat::DispMember> DispatchTable();
  std::span<const StoredProperty> DeclareProperties() const override;
  HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) override;

  // The session's parts, then DriverSetup "" and the switches' initial values.
  HRESULT ConstructOwnParts();

 private:
  // Takes the switch by value and adds the class id, so the six getters differ only in the field
  // and the operation name they pass.
  HRESULT GetSwitch(VARIANT_BOOL value, VARIANT_BOOL* out, std::u16string_view operation) const {
    return GetNumber(kClassId, value, out, operation);
  }
  // Works on the field by reference and cannot fail. Nothing is normalized: put_Cache(1) leaves 1
  // in cache_, not VARIANT_TRUE, which is -1. Code that tests a switch should compare with
  // VARIANT_FALSE.
  static HRESULT SetSwitch(VARIANT_BOOL& field, VARIANT_BOOL value) {
    field = value;
    return S_OK;
  }

  // The switches have defined values from the moment the object exists, even before
  // ConstructOwnParts assigns the same ones.
  VARIANT_BOOL cache_ = VARIANT_TRUE;
  VARIANT_BOOL interchangeCheck_ = VARIANT_FALSE;
  VARIANT_BOOL queryInstrStatus_ = VARIANT_FALSE;
  VARIANT_BOOL rangeCheck_ = VARIANT_TRUE;
  VARIANT_BOOL recordCoercions_ = VARIANT_FALSE;
  VARIANT_BOOL simulate_ = VARIANT_FALSE;
  // Has no initializer here; ConstructOwnParts gives it its empty text.
  cvplat::Bstr driverSetup_;
};

}  // namespace corvane
