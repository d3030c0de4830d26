// Building stores through the public interfaces: the small helpers that tests and benchmarks
// share (creating an object, and the index arguments of a collection's Item and Remove).
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/bstr_string.h>
#include <platform/collection_access.h>
#include <platform/com_ptr.h>

namespace store_building {

using cvplat::Bstr;
using cvplat::ComPtr;

// A new object of class clsid seen through I; null when it cannot be made.
template <class I>
ComPtr<I> Make(REFCLSID clsid) {
  ComPtr<I> object;
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, cvplat::InterfaceTraits<I>::iid(), object.put_void());
  return object;
}

inline VARIANT Position(LONG position) { return cvplat::PositionIndex(position); }
// The variant borrows the name, so the name must outlive the call.
inline VARIANT NameIndex(const Bstr& name) { return cvplat::NameIndex(name.get()); }

}  // namespace store_building
