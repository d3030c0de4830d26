// Automation variants, their conversion, and locale-aware string comparison.
#pragma once

#include <platform/interfaces.h>

#include <string>
#include <string_view>

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    INT intVal;
    UINT uintVal;
    BYTE bVal;
    CHAR cVal;
    SHORT iVal;
    USHORT uiVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    LONGLONG* pllVal;
    FLOAT* pfltVal;
    DOUBLE* pdblVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    VARIANT* pvarVal;
    void* byref;
  };
};

inline constexpr USHORT VARIANT_NOVALUEPROP = 0x1;

void VariantInit(VARIANT* var);
HRESULT VariantClear(VARIANT* var);
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts src to type vt into dest (dest may equal src). Numbers round to nearest, ties to even;
// booleans become -1/0; strings are parsed as numbers. Fails with DISP_E_TYPEMISMATCH or
// DISP_E_OVERFLOW and leaves dest unchanged on failure.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

inline constexpr HRESULT VARCMP_LT = 0;
inline constexpr HRESULT VARCMP_EQ = 1;
inline constexpr HRESULT VARCMP_GT = 2;
inline constexpr HRESULT VARCMP_NULL = 3;

// Linguistic comparison in the user's collation: case-sensitive, lower case before upper case of
// the same letter, ties broken by code units so that only identical strings compare equal.
// A null BSTR equals the empty string.
HRESULT VarBstrCmp(BSTR left, BSTR right, LCID lcid, ULONG flags);

namespace cvplat {
// A key whose byte order (plain std::string comparison) is the order of VarBstrCmp. Computing it
// once per string lets ordered containers compare keys without calling the collator each time.
std::string CollationSortKey(std::u16string_view text);
// The same comparison as VarBstrCmp on views: negative, zero or positive.
int CollateCompare(std::u16string_view left, std::u16string_view right);
}  // namespace cvplat
