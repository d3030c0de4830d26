// VariantChangeType: conversion between the scalar variant kinds and BSTR.
//
// Choices that callers depend on:
//  - EMPTY converts as nothing at all: 0 for numbers, FALSE, the empty string, day 0 for DATE.
//  - NULL, ERROR and object kinds do not convert to values (DISP_E_TYPEMISMATCH); an object's
//    default member is never called. They only "convert" to their own kind (a copy).
//  - Reals, CY and DECIMAL round to nearest integers, ties to even; NaN and infinities overflow
//    every integer kind. A DATE converts as the double it is.
//  - VT_I4 and VT_UI4 / VT_UINT trade their 32 bits as they are, without a range check:
//    0xFFFFFFFF as VT_UI4 is -1 as VT_I4 and back.
//  - TRUE is -1 (all bits set for unsigned kinds), FALSE is 0; a VT_BOOL holding another value
//    converts to numbers as that value, as a cast of the 16-bit value would.
//  - Text is parsed in the platform's number forms for en-US (number_text.h): blanks around it,
//    a sign before or after the number or parentheses around it, digits with an optional "."
//    fraction and an optional exponent, or "&H" hexadecimal / "&O" octal digits. No thousands
//    separators and no currency symbol. Hexadecimal and octal values up to the width of a signed
//    kind are its two's complement ("&HFFFF" is -1 as VT_I2, 65535 as VT_I4). For VT_BOOL,
//    "True" and "False" (any case) are accepted as well. The number is read exactly and rounded
//    once to the target kind (integers, CY and DECIMAL: ties to even), whatever its length;
//    beyond the target's range it overflows, below the smallest real it becomes zero.
//  - Text does not convert to DATE (DISP_E_TYPEMISMATCH): dates are not read from text.
//  - CY and DECIMAL keep their exact value: to reals they round once, to text they are written in
//    plain digits. A DECIMAL with a scale above 28 or a stray sign bit is E_INVALIDARG.
//  - To VT_BSTR see variant_to_text.cpp, to CY, DATE and DECIMAL variant_cy_date_decimal.cpp.
// The result is built completely before dest is touched, which makes failures leave dest as it
// was and lets dest equal src.
#include <platform/variant.h>

#include <optional>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "currency_decimal.h"
#include "text/decimal_text.h"
#include "text/number_text.h"
#include "variant_value.h"

namespace {

using cvplat::decimal_detail::ExactDecimal;
using cvplat::variant_detail::Value;

Value Signed(std::int64_t v) {
  Value value;
  value.kind = Value::Kind::kSigned;
  value.sint = v;
  return value;
}

Value Unsigned(std::uint64_t v) {
  Value value;
  value.kind = Value::Kind::kUnsigned;
  value.uint = v;
  return value;
}

Value Real(double v, bool single = false) {
  Value value;
  value.kind = Value::Kind::kReal;
  value.real = v;
  value.single = single;
  return value;
}

// A CY or DECIMAL: exact, and written as its digits.
Value Exact(ExactDecimal number) {
  double real = 0;
  cvplat::decimal_detail::ToDouble(number, &real);  // within range for both kinds
  Value value = Real(real);
  value.exact = std::move(number);
  value.plainText = true;
  return value;
}

template <typename T>
T Load(const VARIANT& var, bool byref, T inPlace) {
  return byref ? *static_cast<const T*>(var.byref) : inPlace;
}

HRESULT ReadSource(const VARIANT* src, Value* out) {
  const VARIANT* var = src;
  if (var->vt == (VT_VARIANT | VT_BYREF)) {
    // A reference to no variant holds no value of any kind.
    if (var->pvarVal == nullptr) return DISP_E_TYPEMISMATCH;
    var = var->pvarVal;
    // Only one level of indirection is allowed.
    if (var->vt == (VT_VARIANT | VT_BYREF)) return DISP_E_BADVARTYPE;
  }
  const bool byref = (var->vt & VT_BYREF) != 0;
  const VARTYPE base = var->vt & ~VT_BYREF;
  if (byref && var->byref == nullptr && base != VT_EMPTY && base != VT_NULL) return E_INVALIDARG;

  switch (base) {
    case VT_I1:
      *out = Signed(static_cast<signed char>(Load<CHAR>(*var, byref, var->cVal)));
      return S_OK;
    case VT_I2:
      *out = Signed(Load<SHORT>(*var, byref, var->iVal));
      return S_OK;
    case VT_I4:
      *out = Signed(Load<LONG>(*var, byref, var->lVal));
      out->sameBitsAsI4 = true;
      return S_OK;
    case VT_INT:
      *out = Signed(Load<INT>(*var, byref, var->intVal));
      return S_OK;
    case VT_I8:
      *out = Signed(Load<LONGLONG>(*var, byref, var->llVal));
      return S_OK;
    case VT_UI1:
      *out = Unsigned(Load<BYTE>(*var, byref, var->bVal));
      return S_OK;
    case VT_UI2:
      *out = Unsigned(Load<USHORT>(*var, byref, var->uiVal));
      return S_OK;
    case VT_UI4:
      *out = Unsigned(Load<ULONG>(*var, byref, var->ulVal));
      out->sameBitsAsI4 = true;
      return S_OK;
    case VT_UINT:
      *out = Unsigned(Load<UINT>(*var, byref, var->uintVal));
      out->sameBitsAsI4 = true;
      return S_OK;
    case VT_UI8:
      *out = Unsigned(Load<ULONGLONG>(*var, byref, var->ullVal));
      return S_OK;
    case VT_R4:
      *out = Real(Load<FLOAT>(*var, byref, var->fltVal), true);
      return S_OK;
    case VT_R8:
      *out = Real(Load<DOUBLE>(*var, byref, var->dblVal));
      return S_OK;
    case VT_BOOL:
      *out = Value{};
      out->kind = Value::Kind::kBool;
      out->sint = Load<VARIANT_BOOL>(*var, byref, var->boolVal);
      out->boolean = out->sint != VARIANT_FALSE;
      return S_OK;
    case VT_BSTR: {
      const BSTR text = Load<BSTR>(*var, byref, var->bstrVal);
      *out = Value{};
      out->kind = Value::Kind::kText;
      out->nullText = text == nullptr;
      if (text != nullptr) out->text = std::u16string_view(text, SysStringLen(text));
      return S_OK;
    }
    case VT_EMPTY:
      if (byref) return DISP_E_BADVARTYPE;  // nothing to refer to: it exists only by value
      *out = Signed(0);
      out->empty = true;
      return S_OK;
    case VT_NULL:
      return byref ? DISP_E_BADVARTYPE : DISP_E_TYPEMISMATCH;
    case VT_CY:
      *out = Exact(cvplat::decimal_detail::FromCurrency(Load<CY>(*var, byref, var->cyVal)));
      out->decimalScale = 4;
      return S_OK;
    case VT_DECIMAL: {
      const DECIMAL decimal = Load<DECIMAL>(*var, byref, var->decVal);
      if (!cvplat::decimal_detail::IsWellFormed(decimal)) return E_INVALIDARG;
      *out = Exact(cvplat::decimal_detail::FromDecimal(decimal));
      out->decimal = decimal;
      return S_OK;
    }
    case VT_DATE:
      *out = Real(Load<DATE>(*var, byref, var->date));
      out->date = true;
      return S_OK;
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_ERROR:
      return DISP_E_TYPEMISMATCH;
    default:
      return DISP_E_BADVARTYPE;
  }
}

// ---- text to number ----

HRESULT ParseNumber(std::u16string_view text, Value* out) {
  cvplat::number_text::ParsedNumber parsed;
  switch (cvplat::number_text::Parse(text, &parsed)) {
    case cvplat::number_text::ParseResult::kNumber:
      break;
    case cvplat::number_text::ParseResult::kNotANumber:
      return DISP_E_TYPEMISMATCH;
    case cvplat::number_text::ParseResult::kTooLarge:
      return DISP_E_OVERFLOW;
  }
  if (parsed.radix) {
    *out = Unsigned(parsed.bits);
    out->radix = true;
    return S_OK;
  }
  ExactDecimal& number = parsed.decimal;

  // Whole numbers stay exact, which matters for the 64-bit kinds.
  if (parsed.whole) {
    std::uint64_t magnitude = 0;
    if (cvplat::decimal_detail::RoundedMagnitude(number, &magnitude)) {
      constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
      if (!number.negative) {
        *out = Unsigned(magnitude);
        return S_OK;
      }
      if (magnitude <= kMinMagnitude) {
        *out = Signed(magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                                 : -static_cast<std::int64_t>(magnitude));
        return S_OK;
      }
    }
  }

  double real = 0;
  if (!cvplat::decimal_detail::ToDouble(number, &real)) return DISP_E_OVERFLOW;
  *out = Real(real);
  out->exact = std::move(number);
  return S_OK;
}

bool EqualsIgnoringCase(std::u16string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != static_cast<unsigned char>(word[i])) return false;
  }
  return true;
}

// ---- numbers to numbers ----

double RoundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  const double floor = std::floor(x);
  const double fraction = x - floor;  // exact for every finite double
  if (fraction < 0.5) return floor;
  if (fraction > 0.5) return floor + 1;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

template <typename T>
HRESULT ExactToInteger(const ExactDecimal& number, T* out) {
  std::uint64_t magnitude = 0;
  if (!cvplat::decimal_detail::RoundedMagnitude(number, &magnitude)) return DISP_E_OVERFLOW;
  if (!number.negative || magnitude == 0) {
    if (!std::in_range<T>(magnitude)) return DISP_E_OVERFLOW;
    *out = static_cast<T>(magnitude);
    return S_OK;
  }
  constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
  if (magnitude > kMinMagnitude) return DISP_E_OVERFLOW;
  const std::int64_t negative = magnitude == kMinMagnitude
                                    ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(magnitude);
  if (!std::in_range<T>(negative)) return DISP_E_OVERFLOW;
  *out = static_cast<T>(negative);
  return S_OK;
}

template <typename T>
HRESULT ToInteger(const Value& value, T* out) {
  switch (value.kind) {
    case Value::Kind::kSigned:
      if (!std::in_range<T>(value.sint)) return DISP_E_OVERFLOW;
      *out = static_cast<T>(value.sint);
      return S_OK;
    case Value::Kind::kUnsigned:
      if constexpr (std::is_signed_v<T>) {
        using Bits = std::make_unsigned_t<T>;
        if (value.radix && !std::in_range<T>(value.uint) && std::in_range<Bits>(value.uint)) {
          *out = static_cast<T>(static_cast<Bits>(value.uint));
          return S_OK;
        }
      }
      if (!std::in_range<T>(value.uint)) return DISP_E_OVERFLOW;
      *out = static_cast<T>(value.uint);
      return S_OK;
    case Value::Kind::kBool:
      *out = static_cast<T>(value.sint);
      return S_OK;
    case Value::Kind::kReal: {
      if (value.exact) return ExactToInteger(*value.exact, out);
      const double rounded = RoundHalfEven(value.real);
      // [lowest, max + 1) with both bounds exact powers of two; NaN fails the test as well.
      const double low = static_cast<double>(std::numeric_limits<T>::lowest());
      const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
      if (!(rounded >= low && rounded < limit)) return DISP_E_OVERFLOW;
      *out = static_cast<T>(rounded);
      return S_OK;
    }
    case Value::Kind::kText:
      break;
  }
  return DISP_E_TYPEMISMATCH;
}

// Values up to half a unit past the largest finite T still round to it; from there on the
// result would be infinite, which is an overflow. NaN and infinities pass through.
template <typename T>
HRESULT NarrowReal(double x, T* out) {
  using Limits = std::numeric_limits<T>;
  const double overflowAt = std::ldexp(1.0, Limits::max_exponent) -
                            std::ldexp(1.0, Limits::max_exponent - Limits::digits - 1);
  if (std::isfinite(x) && std::fabs(x) >= overflowAt) return DISP_E_OVERFLOW;
  const double max = static_cast<double>(Limits::max());
  *out = std::fabs(x) > max ? static_cast<T>(std::copysign(max, x)) : static_cast<T>(x);
  return S_OK;
}

template <typename T>
HRESULT ToReal(const Value& value, T* out) {
  switch (value.kind) {
    case Value::Kind::kSigned:
      *out = static_cast<T>(value.sint);
      return S_OK;
    case Value::Kind::kUnsigned:
      *out = static_cast<T>(value.uint);
      return S_OK;
    case Value::Kind::kBool:
      *out = static_cast<T>(value.sint);
      return S_OK;
    case Value::Kind::kReal:
      if constexpr (std::is_same_v<T, float>) {
        // Straight from the digits: rounding to double first could round twice.
        if (value.exact) {
          return cvplat::decimal_detail::ToFloat(*value.exact, out) ? S_OK : DISP_E_OVERFLOW;
        }
      }
      return NarrowReal(value.real, out);
    case Value::Kind::kText:
      break;
  }
  return DISP_E_TYPEMISMATCH;
}

HRESULT ToBool(const Value& value, VARIANT_BOOL* out) {
  bool result = false;
  switch (value.kind) {
    case Value::Kind::kSigned:
      result = value.sint != 0;
      break;
    case Value::Kind::kUnsigned:
      result = value.uint != 0;
      break;
    case Value::Kind::kBool:
      result = value.boolean;
      break;
    case Value::Kind::kReal:
      result = value.real != 0;
      break;
    case Value::Kind::kText:
      return DISP_E_TYPEMISMATCH;
  }
  *out = result ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// ---- dispatch ----

bool IsOwnKindOnly(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return true;
    default:
      return false;
  }
}

// Fills result (an empty variant) or fails without allocating anything in it.
HRESULT Produce(const VARIANT* src, VARTYPE vt, VARIANT* result) {
  if (IsOwnKindOnly(vt)) {
    if (src->vt == vt) return VariantCopy(result, src);
    Value ignored;
    const HRESULT hr = ReadSource(src, &ignored);  // reports a bad source type as such
    return FAILED(hr) ? hr : DISP_E_TYPEMISMATCH;
  }

  Value value;
  HRESULT hr = ReadSource(src, &value);
  if (FAILED(hr)) return hr;
  if (value.empty && vt == VT_BSTR) {
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocStringLen(u"", 0);
    return result->bstrVal ? S_OK : E_OUTOFMEMORY;
  }
  if (value.kind == Value::Kind::kText && vt == VT_DATE) return DISP_E_TYPEMISMATCH;
  if (value.kind == Value::Kind::kText && vt != VT_BSTR) {
    const std::u16string_view word = cvplat::number_text::TrimBlanks(value.text);
    if (vt == VT_BOOL && (EqualsIgnoringCase(word, "true") || EqualsIgnoringCase(word, "false"))) {
      result->vt = VT_BOOL;
      result->boolVal = EqualsIgnoringCase(word, "true") ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    hr = ParseNumber(value.text, &value);
    if (FAILED(hr)) return hr;
  }

  VARIANT out;
  VariantInit(&out);
  switch (vt) {
    case VT_I1: {
      signed char v = 0;
      hr = ToInteger(value, &v);
      out.cVal = static_cast<CHAR>(v);
      break;
    }
    case VT_I2:
      hr = ToInteger(value, &out.iVal);
      break;
    case VT_I4:
      if (value.sameBitsAsI4 && value.kind == Value::Kind::kUnsigned) {
        out.lVal = static_cast<LONG>(static_cast<ULONG>(value.uint));
        break;
      }
      hr = ToInteger(value, &out.lVal);
      break;
    case VT_INT:
      hr = ToInteger(value, &out.intVal);
      break;
    case VT_I8:
      hr = ToInteger(value, &out.llVal);
      break;
    case VT_UI1:
      hr = ToInteger(value, &out.bVal);
      break;
    case VT_UI2:
      hr = ToInteger(value, &out.uiVal);
      break;
    case VT_UI4:
      if (value.sameBitsAsI4 && value.kind == Value::Kind::kSigned) {
        out.ulVal = static_cast<ULONG>(value.sint);
        break;
      }
      hr = ToInteger(value, &out.ulVal);
      break;
    case VT_UINT:
      if (value.sameBitsAsI4 && value.kind == Value::Kind::kSigned) {
        out.uintVal = static_cast<UINT>(value.sint);
        break;
      }
      hr = ToInteger(value, &out.uintVal);
      break;
    case VT_UI8:
      hr = ToInteger(value, &out.ullVal);
      break;
    case VT_R4:
      hr = ToReal(value, &out.fltVal);
      break;
    case VT_R8:
      hr = ToReal(value, &out.dblVal);
      break;
    case VT_BOOL:
      hr = ToBool(value, &out.boolVal);
      break;
    case VT_BSTR:
      hr = cvplat::variant_detail::ToText(value, &out.bstrVal);
      break;
    case VT_CY:
      hr = cvplat::variant_detail::ToCurrency(value, &out.cyVal);
      break;
    case VT_DATE:
      hr = cvplat::variant_detail::ToDate(value, &out.date);
      break;
    case VT_DECIMAL:
      hr = cvplat::variant_detail::ToDecimal(value, &out.decVal);
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  if (FAILED(hr)) return hr;
  out.vt = vt;
  *result = out;
  return S_OK;
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  static_cast<void>(flags);  // no flag changes the conversions offered here
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  try {
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = Produce(src, vt, &result);
    if (FAILED(hr)) return hr;
    // When dest == src this releases the source's content, which result no longer needs.
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) {
      VariantClear(&result);
      return cleared;
    }
    *dest = result;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}
