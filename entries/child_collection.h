// Creating a collection that an entry owns: by class identity through the object runtime, as
// every object creates its children, then finding its implementation part.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/com_ptr.h>
#include <platform/object.h>

namespace corvane {

// E_ZELCONFIG_UNEXPECTED when the object the runtime created is not Impl.
template <class Impl, class Interface>
HRESULT CreateChildCollection(cvplat::ComPtr<Interface>* object, Impl** impl) {
  *impl = nullptr;
  const HRESULT hr = CoCreateInstance(Impl::kClassId, nullptr, CLSCTX_INPROC_SERVER,
                                      cvplat::InterfaceTraits<Interface>::iid(), object->put_void());
  if (FAILED(hr)) return hr;
  *impl = cvplat::FacetOf<Impl>(object->get());
  return *impl ? S_OK : E_ZELCONFIG_UNEXPECTED;
}

}  // namespace corvane
