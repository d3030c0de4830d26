/*
 * Turns a failed HRESULT into a Python exception and throws it through pybind11. The words come
 * from the call's EXCEPINFO when that carries a status, otherwise from the thread's COM error
 * record, and failing both from the status number itself.
 */
#include "python/src/errors.h"

#include <platform/bstr_string.h>
#include <platform/errorinfo.h>

#include <pybind11/pybind11.h>

#include <cstdio>
#include <string>

namespace py = pybind11;

namespace corvane_python {
namespace {

std::string Text(BSTR text) { return cvplat::Bstr::CopyOf(text).utf8(); }

}  // namespace

void RaiseStatus(HRESULT hr, const EXCEPINFO* info) {
  std::string source, description;
  if (info && info->scode != 0) {
    hr = info->scode;
    source = Text(info->bstrSource);
    description = Text(info->bstrDescription);
  } else {
    cvplat::ComPtr<IErrorInfo> record;
    // GetErrorInfo hands the record over and clears it for the thread, so it can be read only
    // once.
    if (GetErrorInfo(0, record.put()) == S_OK && record) {
      cvplat::Bstr text;
      if (SUCCEEDED(record->GetSource(text.put()))) source = text.utf8();
      if (SUCCEEDED(record->GetDescription(text.put()))) description = text.utf8();
    }
  }
  // A failure the store left no words for still says what failed.
  if (description.empty()) {
    char code[48];
    std::snprintf(code, sizeof code, "the call failed with status 0x%08X", static_cast<unsigned>(hr));
    description = code;
  }
  py::object error = py::module_::import("corvane._errors").attr("from_status")(hr, source, description);
  // error_already_set takes over Python's current error, so that has to be set first.
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

}  // namespace corvane_python
