// Physical and virtual names that are not this library's own, as a client could pass them: their
// getters return whatever the test sets, so Add's reading steps can be driven one by one.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>

#include "names_test_support.h"

namespace names_test {

class ForeignPhysicalName final
    : public cvplat::AutomationObject<ForeignPhysicalName, IZelPhysicalName> {
 public:
  static constexpr IID kFacetId = {0x5EE71001, 0, 0, {2, 2, 2, 2, 2, 2, 2, 2}};
  cvplat::Bstr name;  // null unless set
  cvplat::Bstr rcName;

  HRESULT get_Name(BSTR* pVal) override { return Copy(name, pVal); }
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_PhysicalNames(IZelPhysicalNameCollection**) override { return E_NOTIMPL; }
  HRESULT get_RCName(BSTR* pVal) override { return Copy(rcName, pVal); }
  HRESULT put_RCName(BSTR) override { return E_NOTIMPL; }
  HRESULT get_PhysicalRanges(IZelPhysicalRangeCollection**) override { return E_NOTIMPL; }

 private:
  static HRESULT Copy(const cvplat::Bstr& value, BSTR* out) {
    return cvplat::Guarded([&] {
      *out = value.Copy();
      return S_OK;
    });
  }
};

class ForeignVirtualName final
    : public cvplat::AutomationObject<ForeignVirtualName, IZelVirtualName> {
 public:
  static constexpr IID kFacetId = {0x5EE71002, 0, 0, {2, 2, 2, 2, 2, 2, 2, 2}};
  cvplat::Bstr name;
  cvplat::Bstr mapTo;

  HRESULT get_Name(BSTR* pVal) override { return Copy(name, pVal); }
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_MapTo(BSTR* pVal) override { return Copy(mapTo, pVal); }
  HRESULT put_MapTo(BSTR) override { return E_NOTIMPL; }
  HRESULT get_VirtualRanges(IZelVirtualRangeCollection**) override { return E_NOTIMPL; }

 private:
  static HRESULT Copy(const cvplat::Bstr& value, BSTR* out) {
    return cvplat::Guarded([&] {
      *out = value.Copy();
      return S_OK;
    });
  }
};

// Creates a foreign object and hands out both its interface and the test's handle on its fields.
template <class Foreign, class I>
ComPtr<I> MakeForeign(Foreign** fields) {
  cvplat::ComPtr<Foreign> object;
  EXPECT_EQ(cvplat::CreateObject<Foreign>(&object), S_OK);
  *fields = object.get();
  return ComPtr<I>(static_cast<I*>(object.get()));
}

}  // namespace names_test
