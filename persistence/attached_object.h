// Reading an object that another object holds in a named place (a session's hardware asset and
// software module, a logical name's session, an API reference's published API). The element is
// either a reference to an object read before, which then takes the place if it is of the
// expected kind, or a definition of an object of no collection, which takes the place itself.
#pragma once

#include <corvane/corvane.h>

#include "persistence/object_loading.h"
#include "reporting/error_reporting.h"

namespace corvane {

// reportingClass, typeName, and the status a failed load other than a missing reference reports.
using AttachedReport = LoadFailureReport;

// What takes the place: the object, its implementation part, and whether it was a reference (only
// a referenced object records its referrer).
template <class I, class Impl>
using AttachedObject = LoadedObject<I, Impl>;

// Creates an object of class created (seen through I), loads node into it and fills *held with
// the object that takes the place: the new one for a definition, the referenced one for a
// reference, which must be an Impl of this library.
template <class I, class Impl>
HRESULT LoadAttachedObject(_xmlNode* node, ReadContext& context, REFCLSID created,
                           const AttachedReport& report, AttachedObject<I, Impl>* held) {
  const HRESULT hr = LoadObject(node, context, created, /*takesReferences=*/true, report, held);
  if (FAILED(hr)) return hr;
  if (!held->impl) {
    *held = {};
    return ReportLoadError(report.reportingClass, E_ZELCONFIG_REFERENCE_INVALID, report.typeName, 0);
  }
  return S_OK;
}

}  // namespace corvane
