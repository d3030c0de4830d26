// Getter and key-setter steps shared by the name and range classes, so each class states only
// its own rules. Every failure is reported with the class identity the caller passes.
#pragma once

#include <corvane/corvane.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>
#include <platform/object.h>

#include <string_view>
#include <utility>

#include "collections/coll_element.h"
#include "reporting/error_reporting.h"

namespace corvane {

// A string getter: a new copy for the caller.
inline HRESULT GetText(REFCLSID reportingClass, const cvplat::Bstr& value, BSTR* out,
                       std::u16string_view operation) {
  return cvplat::Guarded([&] {
    if (!out) return ReportError(reportingClass, E_ZELCONFIG_INVALID_POINTER, operation);
    *out = nullptr;
    *out = value.Copy();
    return S_OK;
  });
}

// A number or automation boolean getter.
template <class T>
HRESULT GetNumber(REFCLSID reportingClass, T value, T* out, std::u16string_view operation) {
  return cvplat::Guarded([&] {
    if (!out) return ReportError(reportingClass, E_ZELCONFIG_INVALID_POINTER, operation);
    *out = value;
    return S_OK;
  });
}

// A free-text setter: any value is taken, a null one stays null.
inline HRESULT SetText(cvplat::Bstr& field, BSTR newVal) {
  return cvplat::Guarded([&] {
    field = cvplat::Bstr::CopyOf(newVal);
    return S_OK;
  });
}

// An object getter: a new reference for the caller.
template <class I>
HRESULT GetReference(REFCLSID reportingClass, const cvplat::ComPtr<I>& value, I** out,
                     std::u16string_view operation) {
  return cvplat::Guarded([&] {
    if (!out) return ReportError(reportingClass, E_ZELCONFIG_INVALID_POINTER, operation);
    value.CopyTo(out);
    return S_OK;
  });
}

// Stores a new key value and, when rekey is set, has every owning collection re-key the element.
// If one refuses, the old value comes back (the owners already keep the element under it) and
// the refusal is reported as a failed put_Name with the new value as detail.
inline HRESULT StoreKey(ZelCollElement& element, REFCLSID reportingClass, cvplat::Bstr& field,
                        cvplat::Bstr newValue, bool rekey) {
  cvplat::Bstr old = std::exchange(field, std::move(newValue));
  if (!rekey) return S_OK;
  HRESULT hr = S_OK;
  try {
    hr = element.NotifyOwners(field.view(), old.view());
  } catch (...) {
    field = std::move(old);  // memory ran out before any owner was asked
    throw;
  }
  if (SUCCEEDED(hr)) return S_OK;
  const cvplat::Bstr refused = std::exchange(field, std::move(old));
  return ReportError(reportingClass, hr, u"put_Name", refused.view());
}

// put_Name of an element keyed by a name that must not be empty (ranges, components, logical
// names): a value is required. An element without a name is held by no collection, so only a
// named one is re-keyed.
inline HRESULT RenameKeyedElement(ZelCollElement& element, REFCLSID reportingClass,
                                  cvplat::Bstr& field, BSTR newVal) {
  return cvplat::Guarded([&] {
    cvplat::Bstr value = cvplat::Bstr::CopyOf(newVal);
    if (value.empty())
      return ReportError(reportingClass, E_ZELCONFIG_INVALID_ARGUMENT, u"put_Name");
    const bool rekey = !field.empty() && !cvplat::SameText(field, value);
    return StoreKey(element, reportingClass, field, std::move(value), rekey);
  });
}

}  // namespace corvane
