// Automation objects: the error-support answer for the primary interface, IDispatch driven by a
// per-class member table, and the optional aggregated free-threaded marshaler.
#pragma once

#include <platform/errorinfo.h>
#include <platform/object.h>
#include <platform/typeinfo.h>
#include <platform/variant.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <span>
#include <tuple>
#include <utility>

namespace cvplat {

// A value type as type information describes it; an interface pointer carries its identifier.
struct DispType {
  VARTYPE vt;
  const IID* iid;  // interface pointers only
};

// What a member's method takes and gives, read off its C++ signature. Type information and the C
// view of the interfaces are built from it, so neither can drift from what Invoke accepts.
struct DispSignature {
  const IID* declaredBy;    // the interface that declares the method
  const DispType* params;   // the in-arguments, in order
  UINT paramCount;
  UINT required;            // the in-arguments from this position on may be left out
  DispType result;          // VT_VOID when the method has no out-argument
  // The method's slot in the vtable of the table's interface; -1 when it is not virtual.
  std::ptrdiff_t (*vtableSlot)() = nullptr;
};

// One dispatch entry: the automation name, its DISPID, the access kind and a typed thunk, with
// its signature, the names of its in-arguments for type information ("a,b"; property puts
// name their value "newVal" when not given) and the name of the C++ method it calls.
struct DispMember {
  using Thunk = HRESULT (*)(void* primary, DISPPARAMS* params, VARIANT* result, UINT* argErr);
  const char* name;
  DISPID id;
  WORD kind;
  Thunk thunk;
  const DispSignature* signature = nullptr;
  const char* paramNames = nullptr;
  const char* method = nullptr;
};

// Where the classes of a module find their type library. Hidden, so that every module (shared
// library or program) names its own; a module without one answers that it has no type
// information.
using TypeLibrarySource = HRESULT (*)(ITypeLib** out);
[[gnu::visibility("hidden")]] inline std::atomic<TypeLibrarySource>& ModuleTypeLibrary() noexcept {
  static std::atomic<TypeLibrarySource> source{nullptr};
  return source;
}

// The type information of interface iid in the library source gives.
HRESULT DispatchGetTypeInfo(TypeLibrarySource source, REFIID iid, ITypeInfo** info);

HRESULT DispatchGetIDsOfNames(std::span<const DispMember> table, LPOLESTR* names, UINT count,
                              DISPID* ids);
HRESULT DispatchInvoke(std::span<const DispMember> table, void* primary, DISPID id, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

namespace dispatch {

template <class T>
constexpr bool kIsInterfacePointer =
    std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>> &&
    std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>;

template <class T>
constexpr bool kIsOut = std::is_pointer_v<T> && !kIsInterfacePointer<T> && !std::is_same_v<T, BSTR>;

// An in-argument converted from a variant; owns whatever the conversion produced.
template <class T>
struct InArg;

HRESULT ToVariantOfType(const VARIANT& from, VARTYPE vt, VARIANT* to);
const VARIANT& Deref(const VARIANT& v);

template <VARTYPE Vt, class T, T VARIANT::*Member>
struct ScalarArg {
  VARIANT held{};
  ~ScalarArg() { VariantClear(&held); }
  HRESULT Load(const VARIANT& v) { return ToVariantOfType(v, Vt, &held); }
  T Get() const { return held.*Member; }
};
template <>
struct InArg<BSTR> : ScalarArg<VT_BSTR, BSTR, &VARIANT::bstrVal> {};
template <>
struct InArg<LONG> : ScalarArg<VT_I4, LONG, &VARIANT::lVal> {};
template <>
struct InArg<VARIANT_BOOL> : ScalarArg<VT_BOOL, VARIANT_BOOL, &VARIANT::boolVal> {};
template <>
struct InArg<DOUBLE> : ScalarArg<VT_R8, DOUBLE, &VARIANT::dblVal> {};
template <>
struct InArg<VARIANT> {
  VARIANT held{};
  HRESULT Load(const VARIANT& v) {
    held = Deref(v);  // borrowed: the caller keeps ownership during the call
    return S_OK;
  }
  VARIANT Get() const { return held; }
};
template <class I>
  requires kIsInterfacePointer<I>
struct InArg<I> {
  ComPtr<std::remove_pointer_t<I>> held;
  HRESULT Load(const VARIANT& raw) {
    const VARIANT& v = Deref(raw);
    if (v.vt == VT_EMPTY || v.vt == VT_NULL) return S_OK;
    if (v.vt != VT_UNKNOWN && v.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    if (!v.punkVal) return S_OK;
    return SUCCEEDED(v.punkVal->QueryInterface(
               InterfaceTraits<std::remove_pointer_t<I>>::iid(), held.put_void()))
               ? S_OK
               : DISP_E_TYPEMISMATCH;
  }
  I Get() const { return held.get(); }
};

// The out-parameter slot and how its value becomes the call's result.
template <class T>
struct OutArg;
template <>
struct OutArg<BSTR> {
  BSTR value = nullptr;
  void Store(VARIANT* r) {
    r->vt = VT_BSTR;
    r->bstrVal = value;
  }
  ~OutArg() = default;
};
template <>
struct OutArg<LONG> {
  LONG value = 0;
  void Store(VARIANT* r) {
    r->vt = VT_I4;
    r->lVal = value;
  }
};
template <>
struct OutArg<VARIANT_BOOL> {
  VARIANT_BOOL value = 0;
  void Store(VARIANT* r) {
    r->vt = VT_BOOL;
    r->boolVal = value;
  }
};
template <>
struct OutArg<DOUBLE> {
  DOUBLE value = 0;
  void Store(VARIANT* r) {
    r->vt = VT_R8;
    r->dblVal = value;
  }
};
template <class I>
  requires kIsInterfacePointer<I>
struct OutArg<I> {
  I value = nullptr;
  void Store(VARIANT* r) {
    if constexpr (std::is_base_of_v<IDispatch, std::remove_pointer_t<I>>) {
      r->vt = VT_DISPATCH;
      r->pdispVal = value;
    } else {
      r->vt = VT_UNKNOWN;
      r->punkVal = value;
    }
  }
};

template <class T>
void Discard(OutArg<T>& out) {
  if constexpr (std::is_same_v<T, BSTR>) {
    SysFreeString(out.value);
  } else if constexpr (kIsInterfacePointer<T>) {
    if (out.value) out.value->Release();
  }
}

// An argument the caller left out: not passed at all, or passed as the "missing" error value.
inline bool IsMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

// Calls Method with the arguments in params. The in-arguments from position Required on are
// optional: one the caller leaves out is converted from an empty variant (0, or the empty string).
template <class Primary, auto Method, std::size_t Required, class Class, class... Params>
HRESULT Call(void* primary, DISPPARAMS* params, VARIANT* result, UINT* argErr,
             HRESULT (Class::*)(Params...)) {
  using Last = std::tuple_element_t<(sizeof...(Params) == 0 ? 0 : sizeof...(Params) - 1),
                                    std::tuple<Params..., void>>;
  constexpr bool hasOut = sizeof...(Params) > 0 && kIsOut<Last>;
  constexpr UINT inCount = sizeof...(Params) - (hasOut ? 1 : 0);
  constexpr UINT required = Required < inCount ? static_cast<UINT>(Required) : inCount;
  const UINT given = params->cArgs;
  if (given < required || given > inCount) return DISP_E_BADPARAMCOUNT;
  Primary* self = static_cast<Primary*>(primary);
  const VARIANT empty{};
  return [&]<std::size_t... K>(std::index_sequence<K...>) -> HRESULT {
    std::tuple<InArg<std::tuple_element_t<K, std::tuple<Params...>>>...> in;
    HRESULT loaded = S_OK;
    auto argument = [&](std::size_t k) -> const VARIANT& {
      if (k >= given) return empty;
      const VARIANT& v = params->rgvarg[given - 1 - k];
      if (k >= required && IsMissing(v)) return empty;
      return v;
    };
    (void)argument;  // unused by members without in-arguments
    (void)((SUCCEEDED(loaded = std::get<K>(in).Load(argument(K))) ||
            ((argErr ? *argErr = static_cast<UINT>(given - 1 - K) : 0), false)) &&
           ...);
    if (FAILED(loaded)) return loaded;
    if constexpr (hasOut) {
      OutArg<std::remove_pointer_t<Last>> out;
      HRESULT hr = (self->*Method)(std::get<K>(in).Get()..., &out.value);
      if (SUCCEEDED(hr) && result) {
        out.Store(result);
      } else {
        Discard(out);
      }
      return hr;
    } else {
      return (self->*Method)(std::get<K>(in).Get()...);
    }
  }(std::make_index_sequence<inCount>());
}

template <class T>
constexpr DispType TypeOf() {
  if constexpr (std::is_same_v<T, BSTR>) {
    return {VT_BSTR, nullptr};
  } else if constexpr (std::is_same_v<T, LONG>) {
    return {VT_I4, nullptr};
  } else if constexpr (std::is_same_v<T, VARIANT_BOOL>) {
    return {VT_BOOL, nullptr};
  } else if constexpr (std::is_same_v<T, DOUBLE>) {
    return {VT_R8, nullptr};
  } else if constexpr (std::is_same_v<T, VARIANT>) {
    return {VT_VARIANT, nullptr};
  } else {
    static_assert(kIsInterfacePointer<T>, "a type late-bound callers cannot pass");
    using I = std::remove_pointer_t<T>;
    constexpr VARTYPE vt = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
    return {vt, &InterfaceTraits<I>::iid()};
  }
}

template <class Tuple, std::size_t... K>
constexpr std::array<DispType, sizeof...(K)> TypesAt(std::index_sequence<K...>) {
  return {TypeOf<std::tuple_element_t<K, Tuple>>()...};
}

// A method's shape as Call sees it: in-arguments, then at most one out-argument.
template <class Method>
struct MethodShape;
template <class Class, class... Params>
struct MethodShape<HRESULT (Class::*)(Params...)> {
  using Last = std::tuple_element_t<(sizeof...(Params) == 0 ? 0 : sizeof...(Params) - 1),
                                    std::tuple<Params..., void>>;
  static constexpr bool kHasOut = sizeof...(Params) > 0 && kIsOut<Last>;
  static constexpr UINT kInCount = sizeof...(Params) - (kHasOut ? 1 : 0);
  static constexpr std::array<DispType, kInCount> kIn =
      TypesAt<std::tuple<Params...>>(std::make_index_sequence<kInCount>());
  static constexpr DispType Result() {
    if constexpr (kHasOut) {
      return TypeOf<std::remove_pointer_t<Last>>();
    } else {
      return {VT_VOID, nullptr};
    }
  }
  static constexpr const IID* DeclaredBy() { return &InterfaceTraits<Class>::iid(); }
};

// The slot a pointer to a virtual member designates, read from its representation in the
// Itanium C++ ABI: {1 + byte offset in the vtable, this-adjustment}, or on ARM
// {byte offset, 2 * adjustment + 1}. Not a constant expression, hence a function.
template <auto Method>
std::ptrdiff_t VtableSlot() {
  struct Representation {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  };
  static_assert(sizeof(Method) == sizeof(Representation));
  const auto repr = std::bit_cast<Representation>(Method);
#if defined(__arm__) || defined(__aarch64__)
  if (!(repr.adj & 1)) return -1;
  return static_cast<std::ptrdiff_t>(repr.ptr / sizeof(void*));
#else
  if (!(repr.ptr & 1)) return -1;
  return static_cast<std::ptrdiff_t>((repr.ptr - 1) / sizeof(void*));
#endif
}

template <auto Method, std::size_t Required>
inline constexpr DispSignature kSignature{
    MethodShape<decltype(Method)>::DeclaredBy(), MethodShape<decltype(Method)>::kIn.data(),
    MethodShape<decltype(Method)>::kInCount,
    Required < MethodShape<decltype(Method)>::kInCount ? static_cast<UINT>(Required)
                                                       : MethodShape<decltype(Method)>::kInCount,
    MethodShape<decltype(Method)>::Result(), &VtableSlot<Method>};

template <class Primary, auto Method, std::size_t Required = static_cast<std::size_t>(-1)>
HRESULT Thunk(void* primary, DISPPARAMS* params, VARIANT* result, UINT* argErr) {
  return Guarded([&] { return Call<Primary, Method, Required>(primary, params, result, argErr, Method); });
}

}  // namespace dispatch

// Table entry helpers: CVPLAT_DISP_GET(IZelFoo, "Name", 0, get_Name) and so on.
#define CVPLAT_DISP_ENTRY(Primary, Name, Id, Kind, Method, Required, Params)                   \
  ::cvplat::DispMember {                                                                       \
    Name, Id, Kind, &::cvplat::dispatch::Thunk<Primary, &Primary::Method, Required>,          \
        &::cvplat::dispatch::kSignature<&Primary::Method, Required>, Params, #Method          \
  }
#define CVPLAT_DISP(Primary, Name, Id, Kind, Method) \
  CVPLAT_DISP_ENTRY(Primary, Name, Id, Kind, Method, static_cast<std::size_t>(-1), nullptr)
#define CVPLAT_DISP_GET(P, Name, Id, M) CVPLAT_DISP(P, Name, Id, DISPATCH_PROPERTYGET, M)
// A property that takes arguments names them: CVPLAT_DISP_GET_NAMED(I, "Item", 0, get_Item, "varIndex").
#define CVPLAT_DISP_GET_NAMED(P, Name, Id, M, Params) \
  CVPLAT_DISP_ENTRY(P, Name, Id, DISPATCH_PROPERTYGET, M, static_cast<std::size_t>(-1), Params)
#define CVPLAT_DISP_PUT(P, Name, Id, M) CVPLAT_DISP(P, Name, Id, DISPATCH_PROPERTYPUT, M)
#define CVPLAT_DISP_PUTREF(P, Name, Id, M) CVPLAT_DISP(P, Name, Id, DISPATCH_PROPERTYPUTREF, M)
// Methods name their in-arguments: CVPLAT_DISP_METHOD(I, "Add", 1, Add, "newVal").
#define CVPLAT_DISP_METHOD(P, Name, Id, M, Params) \
  CVPLAT_DISP_ENTRY(P, Name, Id, DISPATCH_METHOD, M, static_cast<std::size_t>(-1), Params)
// A member whose in-arguments after the first Required ones may be left out by late-bound callers.
#define CVPLAT_DISP_OPTIONAL(Primary, Name, Id, Kind, Method, Required, Params) \
  CVPLAT_DISP_ENTRY(Primary, Name, Id, Kind, Method, Required, Params)

// An automation class: Primary is its primary (dual) interface, answered yes by
// ISupportErrorInfo; Derived supplies `static std::span<const DispMember> DispatchTable()`.
template <class Derived, class Primary, class... Extra>
class AutomationObject : public ComObject<Derived, Primary, Extra..., ISupportErrorInfo> {
 public:
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return IsEqualIID(riid, InterfaceTraits<Primary>::iid()) ? S_OK : S_FALSE;
  }

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = ModuleTypeLibrary().load() ? 1 : 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return DispatchGetTypeInfo(ModuleTypeLibrary().load(), InterfaceTraits<Primary>::iid(), info);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return DispatchGetIDsOfNames(Derived::DispatchTable(), names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override {
    return DispatchInvoke(Derived::DispatchTable(), static_cast<Primary*>(this), id, flags, params,
                          result, excepInfo, argErr);
  }

  static std::span<const DispMember> DispatchTable() { return {}; }

 protected:
  ~AutomationObject() override {
    if (IUnknown* marshaler = marshaler_.load(std::memory_order_acquire)) marshaler->Release();
  }

  // Aggregates the free-threaded marshaler so that IMarshal is answered by it; called as the last
  // step of construction by the classes that are handed between threads. The marshaler is made
  // the first time IMarshal is asked for: few objects ever are, and a store makes many objects.
  HRESULT AggregateFreeThreadedMarshaler() {
    marshals_ = true;
    return S_OK;
  }
  HRESULT QueryAggregated(REFIID riid, void** ppv) override {
    if (!marshals_ || !IsEqualIID(riid, IID_IMarshal)) return E_NOINTERFACE;
    IUnknown* marshaler = marshaler_.load(std::memory_order_acquire);
    if (!marshaler) {
      IUnknown* made = nullptr;
      const HRESULT hr = CoCreateFreeThreadedMarshaler(this->ControllingUnknown(), &made);
      if (FAILED(hr)) return hr;
      // Two threads may ask at once: the first marshaler stored is the object's.
      if (marshaler_.compare_exchange_strong(marshaler, made, std::memory_order_acq_rel)) {
        marshaler = made;
      } else {
        made->Release();
      }
    }
    return marshaler->QueryInterface(riid, ppv);
  }

 private:
  bool marshals_ = false;
  std::atomic<IUnknown*> marshaler_{nullptr};
};

}  // namespace cvplat
