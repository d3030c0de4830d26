// Counted interface pointers and the identifier of each interface type.
#pragma once

#include <platform/interfaces.h>

#include <type_traits>
#include <utility>

namespace cvplat {

// Maps an interface type to its identifier and the interface it extends. Specialised for every
// interface; the Base chain lets the object templates answer for inherited interfaces.
template <class I>
struct InterfaceTraits;

#define CVPLAT_INTERFACE_TRAITS(Interface, Id, BaseInterface)  \
  template <>                                                  \
  struct cvplat::InterfaceTraits<Interface> {                  \
    static constexpr const IID& iid() { return Id; }           \
    using Base = BaseInterface;                                \
  }

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(T* p) : p_(p) {  // NOLINT: adopting a borrowed pointer adds a count
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  ComPtr(const ComPtr<U>& other) : ComPtr(static_cast<T*>(other.get())) {}
  ~ComPtr() { reset(); }

  ComPtr& operator=(const ComPtr& other) {
    ComPtr(other).swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).swap(*this);
    return *this;
  }
  ComPtr& operator=(T* p) {
    ComPtr(p).swap(*this);
    return *this;
  }

  // Takes over a pointer that already carries a count for us.
  static ComPtr Adopt(T* p) {
    ComPtr result;
    result.p_ = p;
    return result;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Releases the current pointer and returns the slot for an out parameter.
  T** put() {
    reset();
    return &p_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  T* detach() { return std::exchange(p_, nullptr); }
  void reset() {
    if (T* old = std::exchange(p_, nullptr)) old->Release();
  }
  void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  // Copies the pointer into an out parameter with its own count.
  void CopyTo(T** out) const {
    *out = p_;
    if (p_) p_->AddRef();
  }

  template <class U>
  HRESULT As(ComPtr<U>* out) const {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(InterfaceTraits<U>::iid(), out->put_void());
  }
  template <class U>
  ComPtr<U> As() const {
    ComPtr<U> result;
    if (p_) p_->QueryInterface(InterfaceTraits<U>::iid(), result.put_void());
    return result;
  }

 private:
  T* p_ = nullptr;
};

template <class T, class U>
bool operator==(const ComPtr<T>& a, const ComPtr<U>& b) {
  return a.get() == b.get();
}

// The identity (IUnknown) of an object, for "same object" tests.
inline ComPtr<IUnknown> IdentityOf(IUnknown* p) {
  ComPtr<IUnknown> result;
  if (p) p->QueryInterface(IID_IUnknown, result.put_void());
  return result;
}

}  // namespace cvplat

CVPLAT_INTERFACE_TRAITS(IUnknown, IID_IUnknown, void);
CVPLAT_INTERFACE_TRAITS(IDispatch, IID_IDispatch, IUnknown);
CVPLAT_INTERFACE_TRAITS(IClassFactory, IID_IClassFactory, IUnknown);
CVPLAT_INTERFACE_TRAITS(IEnumVARIANT, IID_IEnumVARIANT, IUnknown);
CVPLAT_INTERFACE_TRAITS(ISupportErrorInfo, IID_ISupportErrorInfo, IUnknown);
CVPLAT_INTERFACE_TRAITS(IErrorInfo, IID_IErrorInfo, IUnknown);
CVPLAT_INTERFACE_TRAITS(ICreateErrorInfo, IID_ICreateErrorInfo, IUnknown);
CVPLAT_INTERFACE_TRAITS(IMarshal, IID_IMarshal, IUnknown);
