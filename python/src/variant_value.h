// Values between Python and the store's late-bound calls.
#pragma once

#include "python/src/type_model.h"

#include <platform/variant.h>

#include <pybind11/pybind11.h>

namespace corvane_python {

namespace py = pybind11;

// A variant that clears itself.
struct Variant {
  VARIANT v;
  Variant() { VariantInit(&v); }
  ~Variant() { VariantClear(&v); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

py::object FromVariant(const VARIANT& value);
// Python's value for a property of that type; TypeError or OverflowError when it is none.
void ToVariant(const py::handle& value, ValueType type, const std::string& what, VARIANT* out);
// An index argument: a name (str) or a 1-based position.
void IndexVariant(const py::handle& value, VARIANT* out);

// A late-bound call; raises the store's failure.
py::object Invoke(IDispatch* target, DISPID id, WORD flags, VARIANT* argumentsInOrder, UINT count);

}  // namespace corvane_python
