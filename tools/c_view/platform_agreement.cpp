// What the C view says of the platform that cannot be written by hand without drifting: the values
// of its constants and identifiers, and checks that the hand-written C declarations of
// <platform/platform_c.h> have the layout and the function types the library was compiled with.
#include "tools/c_view/platform_agreement.h"

#include <platform/platform.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <type_traits>

#include "tools/c_view/c_spelling.h"
#include "tools/c_view/c_text.h"

namespace corvane::c_view {
namespace {

// Members take VARIANT by value. C passes a struct by value in memory; C++ does the same only for
// a type it may copy bit for bit, and passes any other by a hidden reference.
static_assert(std::is_trivially_copyable_v<VARIANT> && std::is_trivially_destructible_v<VARIANT>,
              "a VARIANT passed by value would not be passed as C passes it");

// T is deduced from the platform's own constant and its signedness picks the branch, while `type`
// is just text for the C cast and need not match T.
template <class T>
void Define(std::ostringstream& out, const char* name, T value, const char* type) {
  out << "#define " << name << " ((" << type << ")";
  // std::is_signed_v is false for an enumeration, so a constant declared as an enumerator takes
  // the hexadecimal branch, as an unsigned one does.
  if constexpr (std::is_signed_v<T>) {
    if (value < 0 && std::string(type) == "HRESULT") {
      // Narrowing to 32 bits first stops sign extension: -2147467259 comes out as 0x80004005, not
      // 0xFFFFFFFF80004005.
      out << HexNumber(static_cast<std::uint32_t>(value));
    } else {
      // Decimal keeps the minus sign of other negative values, and widening makes a char-sized T
      // print as a number. Success codes land here too: S_FALSE becomes ((HRESULT)1).
      out << static_cast<long long>(value);
    }
  } else {
    out << HexNumber(static_cast<std::uint64_t>(value));
  }
  out << ")\n";
}

void WriteConstants(std::ostringstream& out) {
// `#Name` takes the argument unexpanded while the plain Name yields its value, which works even
// where the constant is itself a macro. Calling CV_DEFINE through another macro would expand the
// name first and lose it.
#define CV_DEFINE(Name, Type) Define(out, #Name, Name, #Type)
  CV_DEFINE(S_OK, HRESULT);
  CV_DEFINE(S_FALSE, HRESULT);
  CV_DEFINE(E_NOTIMPL, HRESULT);
  CV_DEFINE(E_NOINTERFACE, HRESULT);
  CV_DEFINE(E_POINTER, HRESULT);
  CV_DEFINE(E_ABORT, HRESULT);
  CV_DEFINE(E_FAIL, HRESULT);
  CV_DEFINE(E_UNEXPECTED, HRESULT);
  CV_DEFINE(E_ACCESSDENIED, HRESULT);
  CV_DEFINE(E_HANDLE, HRESULT);
  CV_DEFINE(E_OUTOFMEMORY, HRESULT);
  CV_DEFINE(E_INVALIDARG, HRESULT);
  CV_DEFINE(CLASS_E_NOAGGREGATION, HRESULT);
  CV_DEFINE(CLASS_E_CLASSNOTAVAILABLE, HRESULT);
  CV_DEFINE(REGDB_E_CLASSNOTREG, HRESULT);
  CV_DEFINE(CO_E_CLASSSTRING, HRESULT);
  CV_DEFINE(CO_E_ERRORINDLL, HRESULT);
  CV_DEFINE(DISP_E_UNKNOWNINTERFACE, HRESULT);
  CV_DEFINE(DISP_E_MEMBERNOTFOUND, HRESULT);
  CV_DEFINE(DISP_E_PARAMNOTFOUND, HRESULT);
  CV_DEFINE(DISP_E_TYPEMISMATCH, HRESULT);
  CV_DEFINE(DISP_E_UNKNOWNNAME, HRESULT);
  CV_DEFINE(DISP_E_BADVARTYPE, HRESULT);
  CV_DEFINE(DISP_E_EXCEPTION, HRESULT);
  CV_DEFINE(DISP_E_OVERFLOW, HRESULT);
  CV_DEFINE(DISP_E_BADPARAMCOUNT, HRESULT);
  CV_DEFINE(DISP_E_PARAMNOTOPTIONAL, HRESULT);
  CV_DEFINE(VARIANT_TRUE, VARIANT_BOOL);
  CV_DEFINE(VARIANT_FALSE, VARIANT_BOOL);
  CV_DEFINE(VARIANT_NOVALUEPROP, USHORT);
  CV_DEFINE(VARCMP_LT, HRESULT);
  CV_DEFINE(VARCMP_EQ, HRESULT);
  CV_DEFINE(VARCMP_GT, HRESULT);
  CV_DEFINE(VARCMP_NULL, HRESULT);
  CV_DEFINE(CLSCTX_INPROC_SERVER, DWORD);
  CV_DEFINE(CLSCTX_ALL, DWORD);
  CV_DEFINE(COINIT_MULTITHREADED, DWORD);
  CV_DEFINE(COINIT_APARTMENTTHREADED, DWORD);
  CV_DEFINE(DISPATCH_METHOD, WORD);
  CV_DEFINE(DISPATCH_PROPERTYGET, WORD);
  CV_DEFINE(DISPATCH_PROPERTYPUT, WORD);
  CV_DEFINE(DISPATCH_PROPERTYPUTREF, WORD);
  // Some reserved DISPIDs are negative, and as their type is not spelled HRESULT they stay
  // decimal: DISPID_NEWENUM becomes ((DISPID)-4).
  CV_DEFINE(DISPID_VALUE, DISPID);
  CV_DEFINE(DISPID_UNKNOWN, DISPID);
  CV_DEFINE(DISPID_PROPERTYPUT, DISPID);
  CV_DEFINE(DISPID_NEWENUM, DISPID);
  CV_DEFINE(LOCALE_USER_DEFAULT, LCID);
  CV_DEFINE(ERROR_SUCCESS, LONG);
  CV_DEFINE(ERROR_FILE_NOT_FOUND, LONG);
  CV_DEFINE(ERROR_ACCESS_DENIED, LONG);
  CV_DEFINE(ERROR_INVALID_HANDLE, LONG);
  CV_DEFINE(ERROR_OUTOFMEMORY, LONG);
  CV_DEFINE(ERROR_INVALID_PARAMETER, LONG);
  CV_DEFINE(ERROR_MORE_DATA, LONG);
  CV_DEFINE(ERROR_NO_MORE_ITEMS, LONG);
  CV_DEFINE(ERROR_BADDB, LONG);
  CV_DEFINE(ERROR_BADKEY, LONG);
  CV_DEFINE(ERROR_CANTWRITE, LONG);
  CV_DEFINE(ERROR_KEY_DELETED, LONG);
  CV_DEFINE(ERROR_BAD_PATHNAME, LONG);
  CV_DEFINE(KEY_QUERY_VALUE, REGSAM);
  CV_DEFINE(KEY_SET_VALUE, REGSAM);
  CV_DEFINE(KEY_CREATE_SUB_KEY, REGSAM);
  CV_DEFINE(KEY_ENUMERATE_SUB_KEYS, REGSAM);
  CV_DEFINE(KEY_NOTIFY, REGSAM);
  CV_DEFINE(KEY_WOW64_64KEY, REGSAM);
  CV_DEFINE(KEY_WOW64_32KEY, REGSAM);
  CV_DEFINE(KEY_READ, REGSAM);
  CV_DEFINE(KEY_WRITE, REGSAM);
  CV_DEFINE(KEY_ALL_ACCESS, REGSAM);
  CV_DEFINE(REG_NONE, DWORD);
  CV_DEFINE(REG_SZ, DWORD);
  CV_DEFINE(REG_EXPAND_SZ, DWORD);
  CV_DEFINE(REG_BINARY, DWORD);
  CV_DEFINE(REG_DWORD, DWORD);
  CV_DEFINE(REG_OPTION_NON_VOLATILE, DWORD);
  CV_DEFINE(REG_CREATED_NEW_KEY, DWORD);
  CV_DEFINE(REG_OPENED_EXISTING_KEY, DWORD);
#undef CV_DEFINE
}

void WriteVarTypes(std::ostringstream& out) {
  out << "enum VARENUM {\n";
// C has accepted a trailing comma in an enum since C99, so the last entry needs no special case
// and new ones can go anywhere.
#define CV_VT(Name) out << "  " #Name " = " << HexNumber(static_cast<unsigned>(Name)) << ",\n"
  CV_VT(VT_EMPTY);
  CV_VT(VT_NULL);
  CV_VT(VT_I2);
  CV_VT(VT_I4);
  CV_VT(VT_R4);
  CV_VT(VT_R8);
  CV_VT(VT_CY);
  CV_VT(VT_DATE);
  CV_VT(VT_BSTR);
  CV_VT(VT_DISPATCH);
  CV_VT(VT_ERROR);
  CV_VT(VT_BOOL);
  CV_VT(VT_VARIANT);
  CV_VT(VT_UNKNOWN);
  CV_VT(VT_DECIMAL);
  CV_VT(VT_I1);
  CV_VT(VT_UI1);
  CV_VT(VT_UI2);
  CV_VT(VT_UI4);
  CV_VT(VT_I8);
  CV_VT(VT_UI8);
  CV_VT(VT_INT);
  CV_VT(VT_UINT);
  // VT_ARRAY and VT_BYREF are flags to combine with an element type, and VT_TYPEMASK strips them:
  // 0x2003 & 0xFFF leaves 3, which is VT_I4.
  CV_VT(VT_ARRAY);
  CV_VT(VT_BYREF);
  CV_VT(VT_TYPEMASK);
#undef CV_VT
  out << "};\n";
}

void WriteIdentifiers(std::ostringstream& out) {
#define CV_ID(Name) out << Identifier("IID", #Name, Name)
  CV_ID(GUID_NULL);
  // The value comes out as {0x0, 0x0, 0x0, {0xC0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x46}}: each field
  // is a number, so leading zeros are dropped.
  CV_ID(IID_IUnknown);
  CV_ID(IID_IClassFactory);
  CV_ID(IID_IMarshal);
  CV_ID(IID_IDispatch);
  CV_ID(IID_IEnumVARIANT);
  CV_ID(IID_ICreateErrorInfo);
  CV_ID(IID_IErrorInfo);
  CV_ID(IID_ISupportErrorInfo);
  CV_ID(IID_ITypeInfo);
#undef CV_ID
}

// The C++ compiler that builds this program supplies the figures, and the C compiler that reads
// the output evaluates the expressions. Both must aim at the same target: a pointer type such as
// BSTR has 8 bytes on a 64-bit platform, 4 on a 32-bit one.
void WriteLayoutChecks(std::ostringstream& out) {
  // `what` serves both as the C expression and inside the message's string literal, so it must
  // hold no quotes or backslashes.
  auto check = [&](const std::string& what, std::size_t figure) {
    out << "_Static_assert(" << what << " == " << figure << ", \"" << what
        << " as the library was compiled\");\n";
  };
// Expands to two statements, so an unbraced `if` would govern just the first. Alignment is checked
// apart from size because types of equal size can differ in it, which would shift members of a
// struct holding them.
#define CV_SIZE(T)                         \
  check("sizeof(" #T ")", sizeof(T)); \
  check("_Alignof(" #T ")", alignof(T))
#define CV_OFFSET(T, Member) check("offsetof(" #T ", " #Member ")", offsetof(T, Member))
  CV_SIZE(OLECHAR);
  CV_SIZE(BSTR);
  CV_SIZE(VARIANT_BOOL);
  CV_SIZE(HRESULT);
  CV_SIZE(LONG);
  CV_SIZE(DOUBLE);
  CV_SIZE(HKEY);
  CV_SIZE(GUID);
  // A struct's first member is at offset 0 by the language's rules, so the list starts with the
  // second: 4 for Data2, 6 for Data3, 8 for Data4.
  CV_OFFSET(GUID, Data2);
  CV_OFFSET(GUID, Data3);
  CV_OFFSET(GUID, Data4);
  CV_SIZE(CY);
  CV_OFFSET(CY, Hi);
  CV_SIZE(DECIMAL);
  CV_OFFSET(DECIMAL, scale);
  CV_OFFSET(DECIMAL, sign);
  CV_OFFSET(DECIMAL, Hi32);
  CV_OFFSET(DECIMAL, Lo32);
  CV_OFFSET(DECIMAL, Mid32);
  CV_SIZE(VARIANT);
  CV_OFFSET(VARIANT, vt);
  CV_OFFSET(VARIANT, wReserved3);
  CV_OFFSET(VARIANT, lVal);
  CV_OFFSET(VARIANT, dblVal);
  CV_OFFSET(VARIANT, boolVal);
  CV_OFFSET(VARIANT, bstrVal);
  CV_OFFSET(VARIANT, punkVal);
  CV_OFFSET(VARIANT, pRecInfo);
  CV_OFFSET(VARIANT, decVal);
  CV_SIZE(DISPPARAMS);
  CV_OFFSET(DISPPARAMS, rgdispidNamedArgs);
  CV_OFFSET(DISPPARAMS, cArgs);
  CV_OFFSET(DISPPARAMS, cNamedArgs);
  CV_SIZE(EXCEPINFO);
  CV_OFFSET(EXCEPINFO, bstrSource);
  CV_OFFSET(EXCEPINFO, bstrDescription);
  CV_OFFSET(EXCEPINFO, bstrHelpFile);
  CV_OFFSET(EXCEPINFO, dwHelpContext);
  CV_OFFSET(EXCEPINFO, pvReserved);
  CV_OFFSET(EXCEPINFO, pfnDeferredFillIn);
  CV_OFFSET(EXCEPINFO, scode);
#undef CV_OFFSET
#undef CV_SIZE
}

// _Generic picks the association whose type is compatible with the function's: a C declaration
// that differs from the C++ one in any parameter fails to compile.
void WriteFunctionChecks(std::ostringstream& out) {
// C++ supplies the type to spell, and C names its own declaration. _Generic does not evaluate its
// operand, so nothing is called, and `default: 0` turns a mismatch into a failed assertion with
// this message. The return type counts as much as the parameters.
#define CV_FUNCTION(Name)                                                                     \
  out << "_Static_assert(_Generic(&" #Name ", " << FunctionPointerSpelling(&Name)             \
      << ": 1, default: 0), \"" #Name " is declared as the library defines it\");\n"
  CV_FUNCTION(CoInitializeEx);
  CV_FUNCTION(CoUninitialize);
  CV_FUNCTION(CoCreateInstance);
  CV_FUNCTION(CoGetClassObject);
  CV_FUNCTION(ProgIDFromCLSID);
  CV_FUNCTION(CLSIDFromProgID);
  CV_FUNCTION(CoTaskMemAlloc);
  CV_FUNCTION(CoTaskMemFree);
  CV_FUNCTION(CoCreateFreeThreadedMarshaler);
  CV_FUNCTION(CoFreeUnusedLibraries);
  CV_FUNCTION(SysAllocString);
  CV_FUNCTION(SysAllocStringLen);
  CV_FUNCTION(SysFreeString);
  CV_FUNCTION(SysStringLen);
  CV_FUNCTION(SysStringByteLen);
  CV_FUNCTION(SysReAllocString);
  CV_FUNCTION(VariantInit);
  CV_FUNCTION(VariantClear);
  CV_FUNCTION(VariantCopy);
  CV_FUNCTION(VariantChangeType);
  CV_FUNCTION(VarBstrCmp);
  CV_FUNCTION(CreateErrorInfo);
  CV_FUNCTION(SetErrorInfo);
  CV_FUNCTION(GetErrorInfo);
  CV_FUNCTION(RegistryPredefinedKey);
  CV_FUNCTION(RegOpenKeyExA);
  CV_FUNCTION(RegCreateKeyExA);
  CV_FUNCTION(RegQueryValueExA);
  CV_FUNCTION(RegSetValueExA);
  CV_FUNCTION(RegEnumKeyExA);
  CV_FUNCTION(RegDeleteValueA);
  CV_FUNCTION(RegDeleteTreeA);
  CV_FUNCTION(RegCloseKey);
#undef CV_FUNCTION
}

}  // namespace

// The macros need their types only where they are used, but the identifiers are definitions:
// CORVANE_C_ID and IID must be known before this text in the C view.
std::string PlatformValues() {
  std::ostringstream out;
  WriteConstants(out);
  out << "\n";
  WriteVarTypes(out);
  out << "\n";
  WriteIdentifiers(out);
  return out.str();
}

// Static assertions are evaluated where they stand, so this text belongs after the C declarations
// it tests and after offsetof is defined.
std::string PlatformChecks() {
  std::ostringstream out;
  WriteLayoutChecks(out);
  out << "\n";
  WriteFunctionChecks(out);
  return out.str();
}

}  // namespace corvane::c_view
