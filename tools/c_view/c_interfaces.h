// The library's own declarations in the generated C view.
#pragma once

#include <platform/type_library_model.h>

#include <string>
#include <vector>

#include "store/type_library_description.h"

namespace corvane::c_view {

// The status codes, the type library's, interfaces' and classes' identifiers, and each interface
// as a struct whose lpVtbl points to its functions in slot order, with the COBJMACROS call
// macros. Throws std::logic_error when a member cannot be written in C or is out of slot order.
std::string LibraryDeclarations(const cvplat::TypeLibModel& model, const std::vector<VtableDescription>& vtables);

}  // namespace corvane::c_view
