// Failures of the store as Python exceptions: the status, the source and the description the
// store gave, raised as the corvane.Error subclass corvane._errors maps the status to.
#pragma once

#include <corvane/corvane.h>

namespace corvane_python {

// Raises for a failed status with the calling thread's error record (or, from a late-bound
// call, the record the call handed back in info). Throws pybind11::error_already_set.
[[noreturn]] void RaiseStatus(HRESULT hr, const EXCEPINFO* info = nullptr);

inline void Check(HRESULT hr) {
  if (FAILED(hr)) RaiseStatus(hr);
}

}  // namespace corvane_python
