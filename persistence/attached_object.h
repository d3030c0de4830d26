// Reading an object that another object holds in a named place (a session's hardware asset and
// software module, a logical name's session, an API reference's published API). The element is
// either a reference to an object read before, which then takes the place if it is of the
// expected kind, or a definition of an object of no collection, which takes the place itself.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/com_ptr.h>
#include <platform/object.h>

#include <string_view>

#include "persistence/xml_serialize.h"
#include "reporting/error_reporting.h"

namespace corvane {

struct AttachedReport {
  const CLSID& reportingClass;
  std::u16string_view typeName;
  HRESULT otherFailure;  // the status a failed load other than a missing reference reports
};

// What takes the place: the object, its implementation part, and whether it was a reference (only
// a referenced object records its referrer).
template <class I, class Impl>
struct AttachedObject {
  cvplat::ComPtr<I> object;
  Impl* impl = nullptr;
  bool referenced = false;
};

// Creates an object of class created (seen through I), loads node into it and fills *held with
// the object that takes the place: the new one for a definition, the referenced one for a
// reference, which must be an Impl of this library.
template <class I, class Impl>
HRESULT LoadAttachedObject(_xmlNode* node, ReadContext& context, REFCLSID created,
                           const AttachedReport& report, AttachedObject<I, Impl>* held) {
  *held = {};
  cvplat::ComPtr<I> object;
  ReferenceOutputs outputs;
  HRESULT hr = CoCreateInstance(created, nullptr, CLSCTX_INPROC_SERVER, cvplat::InterfaceTraits<I>::iid(),
                                object.put_void());
  if (SUCCEEDED(hr)) {
    XMLSerialize* part = cvplat::FacetOf<XMLSerialize>(object.get());
    hr = part ? LoadNode(*part, node, context, &outputs, object.get()) : E_ZELCONFIG_UNEXPECTED;
  }
  if (FAILED(hr)) {
    const HRESULT status = hr == E_ZELCONFIG_REFERENCE_NOT_FOUND ? hr : report.otherFailure;
    return ReportLoadError(report.reportingClass, status, report.typeName, outputs.id);
  }
  if (outputs.object) {
    object.reset();
    outputs.object->QueryInterface(cvplat::InterfaceTraits<I>::iid(), object.put_void());
  }
  Impl* impl = cvplat::FacetOf<Impl>(object.get());
  if (!impl)
    return ReportLoadError(report.reportingClass, E_ZELCONFIG_REFERENCE_INVALID, report.typeName, outputs.id);
  *held = {std::move(object), impl, outputs.object != nullptr};
  return S_OK;
}

}  // namespace corvane
