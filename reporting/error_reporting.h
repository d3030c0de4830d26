// The three ways a failing operation composes the thread's error record. Each returns the code it
// was given (or E_OUTOFMEMORY when the description could not be built), so a failing operation
// ends with `return ReportError(...)`.
#pragma once

#include <platform/guid.h>

#include <string_view>

namespace corvane {

// Standard composition: "%1" the class's ProgID (or "Corvane"), "%2" the operation, "%3" detail.
HRESULT ReportError(REFCLSID reportingClass, HRESULT code, std::u16string_view operation,
                    std::u16string_view detail = {});
// Store read/write failures: nests the record left on the thread by a lower layer as "%3".
HRESULT ReportWrappedError(std::u16string_view operation, HRESULT code);
// Failures while an element is loaded; an innermost description on the thread passes unchanged.
HRESULT ReportLoadError(REFCLSID reportingClass, HRESULT code, std::u16string_view typeName,
                        LONG referenceId);

// A failure whose whole description is given, for a cause found deep inside a read: the layers
// above pass the description on unchanged.
HRESULT ReportCause(REFCLSID reportingClass, HRESULT code, std::u16string_view description);

// Takes the thread's error record away: a failure the caller deliberately ignores must not leave
// a description of it for the client to find.
void DiscardErrorRecord();

}  // namespace corvane
