// The library's type library, described from the member tables that drive its late-bound calls.
#pragma once

#include <platform/type_library_model.h>

#include <cstddef>
#include <string>
#include <vector>

namespace corvane {

// The description of CORVANELib: the published status codes, every interface with every member
// reachable through it, and the 28 classes. Throws std::logic_error when a member table does not
// fit its interfaces (a member declared by an interface outside the class's chain, parameters
// without names, one interface described two ways), and std::bad_alloc.
cvplat::TypeLibModel DescribeTypeLibrary();

// One member as it sits in its interface's vtable: the C++ method's name, its slot (0 to 6 are
// IUnknown's and IDispatch's) and what it takes and gives.
struct VtableMember {
  std::string method;
  std::size_t slot = 0;
  cvplat::TypeLibFunction function;
};

// An interface's own members and the ones it inherits from the library's interfaces, in slot
// order, and the interface it extends (empty for IDispatch).
struct VtableDescription {
  std::string name;
  std::string parent;
  GUID iid{};
  std::vector<VtableMember> members;
};

// Every interface of the library, in the order of the type library's description. Throws
// std::logic_error, as DescribeTypeLibrary does, and also when the members do not fill the slots
// after IDispatch's one by one (a member left out of the tables, two on one slot, one that is not
// virtual) or when an interface's slots do not begin with those of the one it extends.
std::vector<VtableDescription> DescribeVtables();

// The library's type library, built once per process from the description. The classes' answer
// to IDispatch::GetTypeInfo.
HRESULT OwnTypeLibrary(ITypeLib** out);

}  // namespace corvane
