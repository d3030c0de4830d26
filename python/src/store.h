// The store's own calls: reading and writing store files (the GIL let go meanwhile) and what a
// driver loader gets for a name.
#pragma once

#include "python/src/com_object.h"

namespace corvane_python {

// A path argument: str, bytes or os.PathLike; None gives an empty text.
std::string PathText(const py::handle& path);

py::object OpenStore(const py::object& path);
void SaveStore(const ComObject& store, const py::object& path);
py::object Resolve(const ComObject& store, const std::string& name);

// The Resolution type resolve returns.
void DefineResolution(py::module_& module);
// The edit facility's handle, for corvane.edit.
void DefineStoreEdit(py::module_& module);

}  // namespace corvane_python
