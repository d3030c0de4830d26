// The object templates every class of the object model is built from: reference counting with
// aggregation (a non-delegating inner unknown), interface lookup along each interface's Base
// chain, private facets for "is this one of our own objects" and the out-of-memory boundary.
#pragma once

#include <platform/com_ptr.h>
#include <platform/runtime.h>

#include <atomic>
#include <new>
#include <type_traits>

namespace cvplat {

// Private interface through which an object of the templates hands out its implementation
// parts. Only code of the same build asks for it; clients never see the identifier.
inline constexpr IID IID_IObjectFacets = {
    0x6C0F4D2A, 0x93B1, 0x4E57, {0x9A, 0x21, 0x5E, 0x07, 0xC3, 0x48, 0xB1, 0x6D}};
struct IObjectFacets : IUnknown {
  // The part identified by id, or null. The pointer lives as long as the object.
  virtual void* Facet(REFIID id) = 0;

 protected:
  ~IObjectFacets() = default;
};

// Returns the implementation part T of an object if the object is one of ours and has that part;
// T names its identifier as T::kFacetId. The caller keeps object alive while it uses the result.
template <class T>
T* FacetOf(IUnknown* object) {
  if (!object) return nullptr;
  IObjectFacets* facets = nullptr;
  if (FAILED(object->QueryInterface(IID_IObjectFacets, reinterpret_cast<void**>(&facets))) ||
      !facets)
    return nullptr;
  void* part = facets->Facet(T::kFacetId);
  facets->Release();
  return static_cast<T*>(part);
}

// Runs body and turns std::bad_alloc into E_OUTOFMEMORY, so that no exception crosses an
// interface. Bodies perform their allocations before they change state, so the object stays
// as it was.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// The lock count of the module (shared library or program) this is compiled into: its live
// objects plus its factories' server locks. Hidden, so that every module has a count of its own
// and a library knows when none of its objects is left (DllCanUnloadNow).
[[gnu::visibility("hidden")]] inline std::atomic<long>& ModuleLockCount() noexcept {
  static std::atomic<long> count{0};
  return count;
}

// The counting core: the non-delegating unknown and the controlling unknown.
class ObjectRoot {
 public:
  ObjectRoot(const ObjectRoot&) = delete;
  ObjectRoot& operator=(const ObjectRoot&) = delete;

  IUnknown* ControllingUnknown() const { return outer_; }
  IUnknown* InnerUnknown() { return &inner_; }
  bool IsAggregated() const { return outer_ != &inner_; }

 protected:
  ObjectRoot();
  virtual ~ObjectRoot();

  // Interfaces implemented by the object itself (no count added), or null.
  virtual void* FindInterface(REFIID riid) = 0;
  // Interfaces of aggregated inner objects (the free-threaded marshaler); adds a count.
  virtual HRESULT QueryAggregated(REFIID riid, void** ppv);
  // Second construction step, run with a temporary count held; a failure destroys the object.
  virtual HRESULT FinalConstruct() { return S_OK; }

  HRESULT InnerQueryInterface(REFIID riid, void** ppv);
  ULONG InnerAddRef() { return ++refs_; }
  ULONG InnerRelease();

  template <class T>
  friend HRESULT CreateObject(IUnknown* outer, REFIID riid, void** ppv);
  template <class T>
  friend HRESULT CreateObject(ComPtr<T>* out);

 private:
  struct Inner final : IUnknown {
    ObjectRoot* owner;
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
      return owner->InnerQueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return owner->InnerAddRef(); }
    ULONG Release() override { return owner->InnerRelease(); }
  };
  Inner inner_;
  IUnknown* outer_;
  std::atomic<ULONG> refs_{0};
};

// Creates an object of class T (derived from ComObject), aggregated on outer when given.
template <class T>
HRESULT CreateObject(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  T* object = new (std::nothrow) T();
  if (!object) return E_OUTOFMEMORY;
  ObjectRoot* root = object;
  if (outer) root->outer_ = outer;
  root->InnerAddRef();
  HRESULT hr = Guarded([&] { return root->FinalConstruct(); });
  if (SUCCEEDED(hr)) hr = root->InnerQueryInterface(riid, ppv);
  root->InnerRelease();
  return hr;
}

// Creates a free-standing object and hands out its implementation with a count held.
template <class T>
HRESULT CreateObject(ComPtr<T>* out) {
  out->reset();
  IUnknown* unknown = nullptr;
  HRESULT hr = CreateObject<T>(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown));
  if (FAILED(hr)) return hr;
  *out = FacetOf<T>(unknown);
  unknown->Release();
  return *out ? S_OK : E_UNEXPECTED;
}

namespace detail {
// Walks an interface's Base chain: true and *out set when riid is I or one of its bases.
template <class I, class Object>
bool MatchChain(Object* self, REFIID riid, void** out) {
  if constexpr (std::is_void_v<I> || std::is_same_v<I, IUnknown>) {
    return false;  // IUnknown is answered once, by the inner unknown
  } else {
    if (IsEqualIID(riid, InterfaceTraits<I>::iid())) {
      *out = static_cast<I*>(self);
      return true;
    }
    return MatchChain<typename InterfaceTraits<I>::Base>(self, riid, out);
  }
}
}  // namespace detail

// Lists implementation parts (each with a kFacetId) that FacetOf may hand out.
template <class... Parts>
struct FacetList {
  template <class Object>
  static void* Find([[maybe_unused]] Object* self, [[maybe_unused]] REFIID id) {
    void* found = nullptr;
    ((found == nullptr && IsEqualIID(id, Parts::kFacetId) ? (found = static_cast<Parts*>(self))
                                                          : nullptr),
     ...);
    return found;
  }
};

// Base of every class. Derived is the class itself, which names its own kFacetId and may list
// the facets of its bases in a member type FacetsOfBases (a FacetList). Interfaces... are
// implemented in order; the first is the primary interface.
template <class Derived, class... Interfaces>
class ComObject : public ObjectRoot, public IObjectFacets, public Interfaces... {
 public:
  using FacetsOfBases = FacetList<>;

  // One IUnknown implementation for all interfaces: delegate to the controlling unknown.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return ControllingUnknown()->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ControllingUnknown()->AddRef(); }
  ULONG Release() override { return ControllingUnknown()->Release(); }

  void* Facet(REFIID id) override {
    Derived* self = static_cast<Derived*>(this);
    if (IsEqualIID(id, Derived::kFacetId)) return self;
    return Derived::FacetsOfBases::Find(self, id);
  }

 protected:
  // Every object keeps the module that defines its class loaded while it lives. Counted here,
  // in template code, so that the count is the defining module's own.
  ComObject() noexcept { ++ModuleLockCount(); }
  ~ComObject() override { --ModuleLockCount(); }

  void* FindInterface(REFIID riid) override {
    void* found = nullptr;
    if (IsEqualIID(riid, IID_IUnknown)) return InnerUnknown();
    if (IsEqualIID(riid, IID_IObjectFacets)) return static_cast<IObjectFacets*>(this);
    (void)((detail::MatchChain<Interfaces>(this, riid, &found)) || ...);
    return found;
  }
};

}  // namespace cvplat
