// Reading one element of a store file into an object: the steps a collection takes for each of its
// members and an object takes for an object it holds in a named place. The element is either a
// definition, loaded into a new object of a given class, or a reference to an object read before,
// which then takes the element's place.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/com_ptr.h>
#include <platform/object.h>

#include <optional>
#include <string_view>

#include "persistence/xml_serialize.h"
#include "reporting/error_reporting.h"

namespace corvane {

// How a failed load is reported: under reportingClass, naming typeName and, for a missing
// referenced object, its reference id. A missing referenced object reports
// E_ZELCONFIG_REFERENCE_NOT_FOUND unless missingIsOther; any other failure reports otherFailure,
// or its own status when none is given.
struct LoadFailureReport {
  const CLSID& reportingClass;
  std::u16string_view typeName;
  std::optional<HRESULT> otherFailure;
  bool missingIsOther = false;
};

// The object that takes the element's place, its implementation part, and whether it was a
// reference (only a referenced object records its referrer).
template <class I, class Impl>
struct LoadedObject {
  cvplat::ComPtr<I> object;
  Impl* impl = nullptr;  // for a definition, null when the object made is no Impl
  bool referenced = false;
};

// Creates an object of class created (seen through I) and loads node into it; the element may be
// a reference only when takesReferences. A reference must lead to an I that is an Impl of this
// library: E_ZELCONFIG_REFERENCE_INVALID otherwise.
template <class I, class Impl>
HRESULT LoadObject(_xmlNode* node, ReadContext& context, REFCLSID created, bool takesReferences,
                   const LoadFailureReport& report, LoadedObject<I, Impl>* loaded) {
  *loaded = {};
  cvplat::ComPtr<I> object;
  ReferenceOutputs outputs;
  HRESULT hr = CoCreateInstance(created, nullptr, CLSCTX_INPROC_SERVER, cvplat::InterfaceTraits<I>::iid(),
                                object.put_void());
  if (SUCCEEDED(hr)) {
    XMLSerialize* part = cvplat::FacetOf<XMLSerialize>(object.get());
    hr = part ? LoadNode(*part, node, context, takesReferences ? &outputs : nullptr, object.get())
              : E_ZELCONFIG_UNEXPECTED;
  }
  if (FAILED(hr)) {
    // The reference id is known only once a reference was found, and then only its absence fails.
    const bool missing = hr == E_ZELCONFIG_REFERENCE_NOT_FOUND && !report.missingIsOther;
    return missing ? ReportLoadError(report.reportingClass, hr, report.typeName, outputs.id)
                   : ReportLoadError(report.reportingClass, report.otherFailure.value_or(hr), report.typeName, 0);
  }
  if (outputs.object) {
    object.reset();
    if (FAILED(outputs.object->QueryInterface(cvplat::InterfaceTraits<I>::iid(), object.put_void())))
      object.reset();
  }
  Impl* impl = cvplat::FacetOf<Impl>(object.get());
  if (outputs.object && !impl)
    return ReportLoadError(report.reportingClass, E_ZELCONFIG_REFERENCE_INVALID, report.typeName, outputs.id);
  *loaded = {std::move(object), impl, outputs.object != nullptr};
  return S_OK;
}

}  // namespace corvane
