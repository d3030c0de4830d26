// Variant lifetime: initialisation, release of owned content, deep copy.
//
// A variant owns its BSTR and one reference on its interface pointer; by-reference variants own
// nothing. This layer has no safe arrays, so VT_ARRAY is refused as a bad type rather than leaked.
#include <platform/variant.h>

namespace {

bool IsValueType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_DECIMAL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
      return true;
    default:
      return false;
  }
}

bool IsValidType(VARTYPE vt) {
  if ((vt & VT_BYREF) == 0) return IsValueType(vt);
  const VARTYPE base = vt & ~VT_BYREF;
  // Nothing to point at for EMPTY and NULL; VT_VARIANT exists only by reference.
  return base == VT_VARIANT || (IsValueType(base) && base != VT_EMPTY && base != VT_NULL);
}

}  // namespace

void VariantInit(VARIANT* var) {
  if (var == nullptr) return;
  var->vt = VT_EMPTY;
  var->wReserved1 = 0;
  var->wReserved2 = 0;
  var->wReserved3 = 0;
  var->llVal = 0;
}

HRESULT VariantClear(VARIANT* var) {
  if (var == nullptr) return E_INVALIDARG;
  if (!IsValidType(var->vt)) return DISP_E_BADVARTYPE;
  const VARTYPE vt = var->vt;
  // Emptied before Release so that code run by the object's destruction sees a settled variant.
  var->vt = VT_EMPTY;
  switch (vt) {
    case VT_BSTR:
      SysFreeString(var->bstrVal);
      break;
    case VT_UNKNOWN:
      if (var->punkVal != nullptr) var->punkVal->Release();
      break;
    case VT_DISPATCH:
      if (var->pdispVal != nullptr) var->pdispVal->Release();
      break;
    default:
      break;
  }
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  if (!IsValidType(src->vt)) return DISP_E_BADVARTYPE;
  if (dest == src) return S_OK;

  // The copy is made complete before dest is cleared, so a failure leaves dest as it was and an
  // interface held by both keeps a reference throughout.
  // A DECIMAL fills the whole variant: copying all of it carries the value and vt alike.
  VARIANT copy = *src;
  if (src->vt == VT_BSTR) {
    // A null BSTR is the empty string: the copy is an allocated empty one, as the platform's is.
    copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if (src->vt == VT_UNKNOWN && src->punkVal != nullptr) {
    src->punkVal->AddRef();
  } else if (src->vt == VT_DISPATCH && src->pdispVal != nullptr) {
    src->pdispVal->AddRef();
  }

  const HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}
