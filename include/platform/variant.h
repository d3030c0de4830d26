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

// Currency: a count of ten-thousandths, so that four decimal places are exact.
union tagCY {
  __extension__ struct {
    ULONG Lo;
    LONG Hi;
  };
  LONGLONG int64;
};
using CY = tagCY;
inline constexpr LONGLONG CY_SCALE = 10000;

// Days since 30 December 1899; the fraction is the time of day. Before that day the whole part
// counts days backwards while the fraction still runs forwards from midnight.
using DATE = double;

// (sign ? -1 : 1) * (Hi32:Lo64, a 96-bit magnitude) / 10^scale, with scale at most 28.
struct tagDEC {
  USHORT wReserved;  // lies where a variant keeps vt
  __extension__ union {
    struct {
      BYTE scale;
      BYTE sign;
    };
    USHORT signscale;
  };
  ULONG Hi32;
  __extension__ union {
    struct {
      ULONG Lo32;
      ULONG Mid32;
    };
    ULONGLONG Lo64;
  };
};
using DECIMAL = tagDEC;
inline constexpr BYTE DECIMAL_NEG = 0x80;
inline constexpr BYTE DECIMAL_MAX_SCALE = 28;

// A DECIMAL fills the whole variant, its first field overlapping vt; every other kind sits in
// the union after the reserved words.
struct tagVARIANT {
  __extension__ union {
    struct {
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
        CY cyVal;
        DATE date;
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
        CY* pcyVal;
        DATE* pdate;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        DECIMAL* pdecVal;
        VARIANT* pvarVal;
        void* byref;
        // Records are not offered by this layer; the pair keeps the variant as large as
        // callers built against the usual layout expect.
        struct {
          void* pvRecord;
          void* pRecInfo;
        };
      };
    };
    DECIMAL decVal;
  };
};

static_assert(sizeof(CY) == 8);
static_assert(sizeof(DECIMAL) == 16);
static_assert(sizeof(void*) != 8 || sizeof(VARIANT) == 24);

inline constexpr USHORT VARIANT_NOVALUEPROP = 0x1;

// C linkage, so that C clients (<platform/platform_c.h>) call the same functions.
extern "C" {
void VariantInit(VARIANT* var);
HRESULT VariantClear(VARIANT* var);
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Converts src to type vt into dest (dest may equal src). Numbers, CY and DECIMAL round to
// nearest, ties to even, with DISP_E_OVERFLOW past the target's range; booleans become -1/0.
// Strings are parsed as numbers in the en-US forms (blanks around, leading or trailing sign,
// parentheses for negative, "&H"/"&O" prefixes); they are not parsed as dates. CY and DECIMAL
// become text in plain digits, DATE as en-US writes it ("12/31/1899 12:00:00 PM"). Fails with
// DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW, DISP_E_BADVARTYPE or E_INVALIDARG and leaves dest
// unchanged on failure.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);
}  // extern "C"

inline constexpr HRESULT VARCMP_LT = 0;
inline constexpr HRESULT VARCMP_EQ = 1;
inline constexpr HRESULT VARCMP_GT = 2;
inline constexpr HRESULT VARCMP_NULL = 3;

// Linguistic comparison in the user's collation: case-sensitive, lower case before upper case of
// the same letter, ties broken by code units so that only identical strings compare equal.
// A null BSTR equals the empty string.
extern "C" HRESULT VarBstrCmp(BSTR left, BSTR right, LCID lcid, ULONG flags);

namespace cvplat {
// A key whose byte order (plain std::string comparison) is the order of VarBstrCmp. Computing it
// once per string lets ordered containers compare keys without calling the collator each time.
std::string CollationSortKey(std::u16string_view text);
// The user's collation is the locale of LC_ALL, LC_COLLATE or LANG (the first set), read once per
// process on first use. This reads them again, for a program that changes its locale on purpose
// (and for tests); every thread's comparisons follow from their next call.
void ReloadCollationLocale();
// The same comparison as VarBstrCmp on views: negative, zero or positive.
int CollateCompare(std::u16string_view left, std::u16string_view right);
// What CollationSortKey's bytes depend on: the locale the calling thread's collator follows and
// the version of ICU's collation rules for it ("de_DE icu-a.b.c.d"; "codeunits" when no collator
// can be opened). A key kept beyond this process is only comparable under the same identity.
std::string CollationIdentity();
}  // namespace cvplat
