// The library's type library, described from the member tables that drive its late-bound calls.
#pragma once

#include <platform/type_library_model.h>

namespace corvane {

// The description of CORVANELib: the published status codes, every interface with every member
// reachable through it, and the 28 classes. Throws std::logic_error when a member table does not
// fit its interfaces (a member declared by an interface outside the class's chain, parameters
// without names, one interface described two ways), and std::bad_alloc.
cvplat::TypeLibModel DescribeTypeLibrary();

// The library's type library, built once per process from the description. The classes' answer
// to IDispatch::GetTypeInfo.
HRESULT OwnTypeLibrary(ITypeLib** out);

}  // namespace corvane
