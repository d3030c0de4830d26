// Late-bound calls over a class's member table.
#include <platform/automation.h>
#include <platform/bstr_string.h>
#include <platform/text.h>

#include <cctype>

namespace cvplat {
namespace {

bool NameMatches(const char* name, const OLECHAR* wanted) {
  for (; *name && *wanted; ++name, ++wanted) {
    if (*wanted > 0x7F) return false;
    if (std::tolower(static_cast<unsigned char>(*name)) != std::tolower(static_cast<int>(*wanted)))
      return false;
  }
  return *name == 0 && *wanted == 0;
}

// A failed call hands its error record to the caller the way late-bound callers expect it.
void FillException(HRESULT hr, EXCEPINFO* info) {
  *info = EXCEPINFO{};
  info->scode = hr;
  ComPtr<IErrorInfo> record;
  if (GetErrorInfo(0, record.put()) == S_OK && record) {
    record->GetSource(&info->bstrSource);
    record->GetDescription(&info->bstrDescription);
  }
}

}  // namespace

HRESULT DispatchGetTypeInfo(TypeLibrarySource source, REFIID iid, ITypeInfo** info) {
  if (!source) return E_NOTIMPL;
  ComPtr<ITypeLib> library;
  const HRESULT hr = source(library.put());
  if (FAILED(hr)) return hr;
  return library->GetTypeInfoOfGuid(iid, info);
}

HRESULT DispatchGetIDsOfNames(std::span<const DispMember> table, LPOLESTR* names, UINT count,
                              DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  for (const DispMember& member : table) {
    if (NameMatches(member.name, names[0])) {
      ids[0] = member.id;
      break;
    }
  }
  if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  if (count > 1) hr = DISP_E_UNKNOWNNAME;  // members take no named arguments
  return hr;
}

HRESULT DispatchInvoke(std::span<const DispMember> table, void* primary, DISPID id, WORD flags,
                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  const DispMember* target = nullptr;
  for (const DispMember& member : table) {
    if (member.id != id) continue;
    // A property get may be asked for as a method call, as script callers do.
    const bool wantsGetOrMethod = flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    if ((member.kind & flags) ||
        (wantsGetOrMethod && (member.kind & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))) {
      target = &member;
      if (member.kind & flags) break;
    }
  }
  if (!target) return DISP_E_MEMBERNOTFOUND;
  const bool isPut = target->kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  if (params->cNamedArgs > 0 &&
      !(isPut && params->cNamedArgs == 1 && params->rgdispidNamedArgs &&
        params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT)) {
    return DISP_E_PARAMNOTFOUND;
  }
  if (result) VariantInit(result);
  // The thunk names the argument it could not convert; that failure is the caller's, and comes
  // back as the conversion's own status (a type mismatch, an overflow), not as an exception.
  constexpr UINT kNoBadArgument = ~UINT{0};
  UINT badArgument = kNoBadArgument;
  HRESULT hr = target->thunk(primary, params, result, &badArgument);
  if (FAILED(hr) && badArgument != kNoBadArgument) {
    if (argErr) *argErr = badArgument;
    return hr;
  }
  // A member that fails raises an exception; a caller that passed no EXCEPINFO still finds the
  // error record on its thread.
  if (FAILED(hr) && hr != DISP_E_TYPEMISMATCH && hr != DISP_E_BADPARAMCOUNT) {
    if (excepInfo) FillException(hr, excepInfo);
    return DISP_E_EXCEPTION;
  }
  return hr;
}

namespace dispatch {

const VARIANT& Deref(const VARIANT& v) {
  if (v.vt == (VT_VARIANT | VT_BYREF) && v.pvarVal) return *v.pvarVal;
  return v;
}

HRESULT ToVariantOfType(const VARIANT& from, VARTYPE vt, VARIANT* to) {
  VariantInit(to);
  const HRESULT hr = VariantChangeType(to, &Deref(from), 0, vt);
  // A value out of the parameter's range says so; anything else that does not convert is of
  // the wrong type.
  if (SUCCEEDED(hr) || hr == DISP_E_OVERFLOW || hr == E_OUTOFMEMORY) return hr;
  return DISP_E_TYPEMISMATCH;
}

}  // namespace dispatch
}  // namespace cvplat
