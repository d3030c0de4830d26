// The shape VariantChangeType reduces every source value to, and the conversions of that shape
// that live outside variant_convert.cpp.
#pragma once

#include <platform/variant.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/decimal_text.h"

namespace cvplat::variant_detail {

struct Value {
  enum class Kind { kSigned, kUnsigned, kReal, kBool, kText };
  Kind kind = Kind::kSigned;
  std::int64_t sint = 0;
  std::uint64_t uint = 0;
  double real = 0;
  bool single = false;  // the real came from a VT_R4, and is formatted with float precision
  bool date = false;    // the real came from a VT_DATE, and is formatted as a date
  bool boolean = false;
  std::u16string_view text;
  bool nullText = false;
  bool empty = false;  // from VT_EMPTY: the empty string when text is wanted
  // Unsigned bits written as "&H"/"&O" text, which signed kinds of their width take as two's
  // complement.
  bool radix = false;
  // Read from a VT_I4, VT_UI4 or VT_UINT: the other two of these take its bits unchanged.
  bool sameBitsAsI4 = false;
  // For a real read from text or held by a CY or DECIMAL: the exact number, rounded from
  // directly to every other kind so that it is rounded only once. CY and DECIMAL are written as
  // this number in plain digits.
  std::optional<decimal_detail::ExactDecimal> exact;
  bool plainText = false;
  // The source DECIMAL itself, kept as it is when a DECIMAL is wanted.
  std::optional<DECIMAL> decimal;
  int decimalScale = 0;  // the fewest decimal places of a DECIMAL made from it
};

HRESULT ToText(const Value& value, BSTR* out);
HRESULT ToCurrency(const Value& value, CY* out);
HRESULT ToDecimal(const Value& value, DECIMAL* out);
HRESULT ToDate(const Value& value, DATE* out);

}  // namespace cvplat::variant_detail
