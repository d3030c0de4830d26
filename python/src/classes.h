#pragma once

#include <pybind11/pybind11.h>

namespace corvane_python {

// corvane.Object and a class for each of the store's classes.
void DefineClasses(pybind11::module_& module);

}  // namespace corvane_python
