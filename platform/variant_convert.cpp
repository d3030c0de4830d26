// VariantChangeType: conversion between the scalar variant kinds and BSTR.
//
// Choices that callers depend on:
//  - EMPTY converts as nothing at all: 0 for numbers, FALSE, the empty string.
//  - NULL, ERROR and object kinds do not convert to values (DISP_E_TYPEMISMATCH); an object's
//    default member is never called. They only "convert" to their own kind (a copy).
//  - Reals round to nearest, ties to even; NaN and infinities overflow every integer kind.
//  - TRUE is -1 (all bits set for unsigned kinds), FALSE is 0; a VT_BOOL holding another value
//    converts to numbers as that value, as a cast of the 16-bit value would.
//  - Text is parsed as a decimal number in the invariant form: blanks around it, optional sign,
//    digits with an optional "." fraction and an optional exponent. No thousands separators.
//    For VT_BOOL, "True" and "False" (any case) are accepted as well. The number is read exactly
//    and rounded once to the target kind (integers: ties to even), whatever its length; beyond
//    the target's range it overflows, below the smallest real it becomes zero.
//  - To VT_BSTR: integers in decimal; reals in the shortest form that reads back to the same value
//    ("0.1", "2.5", "1E+20", "1E-07"), zero without sign, "NaN", "Infinity", "-Infinity";
//    booleans as "True" / "False".
//  - CY, DATE and DECIMAL are not offered by this layer (DISP_E_TYPEMISMATCH).
// The result is built completely before dest is touched, which makes failures leave dest as it
// was and lets dest equal src.
#include <platform/variant.h>

#include <charconv>
#include <optional>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "decimal_text.h"

namespace {

using cvplat::decimal_detail::ExactDecimal;

// A source value reduced to the few shapes the conversions work on.
struct Value {
  enum class Kind { kSigned, kUnsigned, kReal, kBool, kText };
  Kind kind = Kind::kSigned;
  std::int64_t sint = 0;
  std::uint64_t uint = 0;
  double real = 0;
  bool single = false;  // the real came from a VT_R4, and is formatted with float precision
  bool boolean = false;
  std::u16string_view text;
  bool nullText = false;
  bool empty = false;  // from VT_EMPTY: the empty string when text is wanted
  // For a real read from text: the exact number, rounded from directly to integers and floats
  // so that it is rounded only once.
  std::optional<ExactDecimal> exact;
};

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

template <typename T>
T Load(const VARIANT& var, bool byref, T inPlace) {
  return byref ? *static_cast<const T*>(var.byref) : inPlace;
}

HRESULT ReadSource(const VARIANT* src, Value* out) {
  const VARIANT* var = src;
  if (var->vt == (VT_VARIANT | VT_BYREF)) {
    if (var->pvarVal == nullptr) return E_INVALIDARG;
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
      return S_OK;
    case VT_UINT:
      *out = Unsigned(Load<UINT>(*var, byref, var->uintVal));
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
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_CY:
    case VT_DATE:
    case VT_DECIMAL:
      return DISP_E_TYPEMISMATCH;
    default:
      return DISP_E_BADVARTYPE;
  }
}

// ---- text to number ----

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

HRESULT ParseNumber(std::u16string_view raw, Value* out) {
  const std::u16string_view text = Trim(raw);
  std::string ascii;
  ascii.reserve(text.size());
  for (char16_t c : text) {
    if (c > 0x7F) return DISP_E_TYPEMISMATCH;
    ascii.push_back(static_cast<char>(c));
  }
  ExactDecimal number;
  if (!cvplat::decimal_detail::ParseDecimal(ascii, &number)) return DISP_E_TYPEMISMATCH;

  // Whole numbers stay exact, which matters for the 64-bit kinds.
  if (ascii.find_first_of(".eE") == std::string::npos) {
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

// ---- values to text ----

// Lays out the shortest round-trip digits of a finite, non-zero real: plain notation for
// moderate magnitudes, otherwise d.dddE+XX.
template <typename T>
std::size_t FormatReal(T value, char* out) {
  char scientific[64];
  const auto result = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific);
  const std::string_view text(scientific, static_cast<std::size_t>(result.ptr - scientific));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);

  char* p = out;
  if (!mantissa.empty() && mantissa.front() == '-') {
    *p++ = '-';
    mantissa.remove_prefix(1);
  }
  char digits[32] = {};
  std::size_t count = 0;
  for (char c : mantissa) {
    if (c != '.') digits[count++] = c;
  }

  constexpr int kSmallestPlain = -5;
  constexpr int kLargestPlain = 14;
  if (exponent >= kSmallestPlain && exponent <= kLargestPlain) {
    if (exponent < 0) {
      *p++ = '0';
      *p++ = '.';
      for (int i = -1; i > exponent; --i) *p++ = '0';
      for (std::size_t i = 0; i < count; ++i) *p++ = digits[i];
    } else {
      const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
      for (std::size_t i = 0; i < whole; ++i) *p++ = i < count ? digits[i] : '0';
      if (count > whole) {
        *p++ = '.';
        for (std::size_t i = whole; i < count; ++i) *p++ = digits[i];
      }
    }
  } else {
    *p++ = digits[0];
    if (count > 1) {
      *p++ = '.';
      for (std::size_t i = 1; i < count; ++i) *p++ = digits[i];
    }
    *p++ = 'E';
    *p++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) *p++ = '0';
    p = std::to_chars(p, p + 8, magnitude).ptr;
  }
  return static_cast<std::size_t>(p - out);
}

BSTR AsciiToBstr(std::string_view text) {
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
  if (result == nullptr) return nullptr;
  for (std::size_t i = 0; i < text.size(); ++i) result[i] = static_cast<unsigned char>(text[i]);
  return result;
}

HRESULT ToText(const Value& value, BSTR* out) {
  char buffer[64];
  std::string_view text;
  switch (value.kind) {
    case Value::Kind::kText:
      if (value.nullText) {
        *out = nullptr;
        return S_OK;
      }
      *out = SysAllocStringLen(value.text.data(), static_cast<UINT>(value.text.size()));
      return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    case Value::Kind::kBool:
      text = value.boolean ? "True" : "False";
      break;
    case Value::Kind::kSigned:
      text = std::string_view(
          buffer, std::to_chars(buffer, buffer + sizeof buffer, value.sint).ptr - buffer);
      break;
    case Value::Kind::kUnsigned:
      text = std::string_view(
          buffer, std::to_chars(buffer, buffer + sizeof buffer, value.uint).ptr - buffer);
      break;
    case Value::Kind::kReal:
      if (std::isnan(value.real)) {
        text = "NaN";
      } else if (std::isinf(value.real)) {
        text = value.real < 0 ? "-Infinity" : "Infinity";
      } else if (value.real == 0) {
        text = "0";
      } else if (value.single) {
        text = std::string_view(buffer, FormatReal(static_cast<float>(value.real), buffer));
      } else {
        text = std::string_view(buffer, FormatReal(value.real, buffer));
      }
      break;
  }
  *out = AsciiToBstr(text);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// ---- dispatch ----

bool IsOwnKindOnly(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_CY:
    case VT_DATE:
    case VT_DECIMAL:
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
  if (value.kind == Value::Kind::kText && vt != VT_BSTR) {
    const std::u16string_view word = Trim(value.text);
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
      hr = ToInteger(value, &out.ulVal);
      break;
    case VT_UINT:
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
      hr = ToText(value, &out.bstrVal);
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
