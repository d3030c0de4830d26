// A counted reference to an object together with the view of its implementation part: the
// interface pointer holds the count, the Impl pointer is how the library reaches the object
// without asking it again. The two are set and reset together, so the view never names an object
// whose count is gone, and a replaced object is released only once both point at its successor.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/com_ptr.h>
#include <platform/object.h>

#include <utility>

namespace corvane {

template <class Interface, class Impl>
class HeldReference {
 public:
  HeldReference() = default;
  HeldReference(cvplat::ComPtr<Interface> object, Impl* impl) noexcept
      : object_(std::move(object)), impl_(impl) {}
  HeldReference(const HeldReference&) = default;
  HeldReference(HeldReference&& other) noexcept
      : object_(std::move(other.object_)), impl_(std::exchange(other.impl_, nullptr)) {}
  HeldReference& operator=(const HeldReference& other) {
    HeldReference(other).swap(*this);
    return *this;
  }
  HeldReference& operator=(HeldReference&& other) noexcept {
    HeldReference(std::move(other)).swap(*this);
    return *this;
  }
  ~HeldReference() = default;

  // Holds object and its Impl part, which is null when object is not an Impl of this library.
  void Hold(cvplat::ComPtr<Interface> object) {
    Impl* impl = cvplat::FacetOf<Impl>(object.get());
    Set(std::move(object), impl);
  }
  void Set(cvplat::ComPtr<Interface> object, Impl* impl) noexcept {
    HeldReference(std::move(object), impl).swap(*this);
  }
  void reset() noexcept { HeldReference().swap(*this); }

  // Creates an object of clsid through the object runtime, as every object creates its parts, and
  // holds it. E_ZELCONFIG_UNEXPECTED when the object created is not an Impl (it is held all the
  // same, without a view).
  HRESULT Create(REFCLSID clsid = Impl::kClassId) {
    cvplat::ComPtr<Interface> created;
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                                        cvplat::InterfaceTraits<Interface>::iid(), created.put_void());
    if (FAILED(hr)) return hr;
    Hold(std::move(created));
    return impl_ ? S_OK : E_ZELCONFIG_UNEXPECTED;
  }

  Interface* get() const noexcept { return object_.get(); }
  const cvplat::ComPtr<Interface>& object() const noexcept { return object_; }
  Impl* impl() const noexcept { return impl_; }
  // Copies the interface pointer into an out parameter with its own count.
  void CopyTo(Interface** out) const { object_.CopyTo(out); }

  void swap(HeldReference& other) noexcept {
    object_.swap(other.object_);
    std::swap(impl_, other.impl_);
  }

 private:
  cvplat::ComPtr<Interface> object_;
  Impl* impl_ = nullptr;
};

}  // namespace corvane
