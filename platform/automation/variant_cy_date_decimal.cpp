// VariantChangeType to CY, DATE and DECIMAL.
//
// CY and DECIMAL are made from the exact value of their source, rounded once, ties to even,
// except from a VT_R4/VT_R8/VT_DATE to DECIMAL: a double is first taken to its 15 significant
// digits (a float to 7), the digits its text shows, so that 0.1 becomes 0.1 and not the 55
// digits of the nearest binary fraction. A DATE is the source's number as a double, valid from
// 1 January 100 to 31 December 9999.
#include <charconv>
#include <cmath>

#include "currency_decimal.h"
#include "text/date_text.h"
#include "variant_value.h"

namespace cvplat::variant_detail {

namespace {

using decimal_detail::ExactDecimal;

ExactDecimal FromInteger(bool negative, std::uint64_t magnitude) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  return decimal_detail::FromDigits(
      negative, std::string_view(digits, static_cast<std::size_t>(end - digits)), 0);
}

ExactDecimal FromSigned(std::int64_t value) {
  // Negating in unsigned arithmetic keeps the most negative value exact.
  return value < 0 ? FromInteger(true, 0 - static_cast<std::uint64_t>(value))
                   : FromInteger(false, static_cast<std::uint64_t>(value));
}

// The value as an exact decimal; a double is read at the given number of significant digits, or
// exactly when that is 0. False for text and for NaN and infinities.
bool AsExact(const Value& value, int significantDigits, ExactDecimal* out) {
  switch (value.kind) {
    case Value::Kind::kSigned:
    case Value::Kind::kBool:
      *out = FromSigned(value.sint);
      return true;
    case Value::Kind::kUnsigned:
      *out = FromInteger(false, value.uint);
      return true;
    case Value::Kind::kReal:
      if (value.exact) {
        *out = *value.exact;
        return true;
      }
      if (!std::isfinite(value.real)) return false;
      *out = significantDigits == 0 ? decimal_detail::FromDouble(value.real)
                                    : decimal_detail::FromDouble(value.real, significantDigits);
      return true;
    case Value::Kind::kText:
      break;
  }
  return false;
}

}  // namespace

HRESULT ToCurrency(const Value& value, CY* out) {
  if (value.kind == Value::Kind::kText) return DISP_E_TYPEMISMATCH;
  // Spares writing out the digits of doubles far past the largest currency value.
  if (value.kind == Value::Kind::kReal && !value.exact && !(std::fabs(value.real) < 1e16)) {
    return DISP_E_OVERFLOW;
  }
  ExactDecimal number;
  if (!AsExact(value, 0, &number)) return DISP_E_OVERFLOW;
  return decimal_detail::ToCurrency(number, out) ? S_OK : DISP_E_OVERFLOW;
}

HRESULT ToDecimal(const Value& value, DECIMAL* out) {
  if (value.kind == Value::Kind::kText) return DISP_E_TYPEMISMATCH;
  if (value.decimal) {
    *out = *value.decimal;
    out->wReserved = 0;
    return S_OK;
  }
  ExactDecimal number;
  if (!AsExact(value, value.single ? 7 : 15, &number)) return DISP_E_OVERFLOW;
  return decimal_detail::ToDecimal(number, value.decimalScale, out) ? S_OK : DISP_E_OVERFLOW;
}

HRESULT ToDate(const Value& value, DATE* out) {
  double date = 0;
  switch (value.kind) {
    case Value::Kind::kSigned:
    case Value::Kind::kBool:
      date = static_cast<double>(value.sint);
      break;
    case Value::Kind::kUnsigned:
      date = static_cast<double>(value.uint);
      break;
    case Value::Kind::kReal:
      date = value.real;
      break;
    case Value::Kind::kText:
      return DISP_E_TYPEMISMATCH;
  }
  if (!date_detail::IsValidDate(date)) return DISP_E_OVERFLOW;
  *out = date;
  return S_OK;
}

}  // namespace cvplat::variant_detail
