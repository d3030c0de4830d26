/*
 * Takes CY and DECIMAL values apart into a sign, decimal digits and a point position, and rebuilds
 * them from that form. Both ways back go through RoundedScaled, which turns the digits into a
 * 128-bit integer at a given number of decimal places. The range checks come after it, because
 * rounding up can itself push a value past a limit.
 */
#include "currency_decimal.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace cvplat::decimal_detail {

namespace {

__extension__ using Uint128 = unsigned __int128;

constexpr Uint128 kDecimalMax = (Uint128{1} << 96) - 1;
// 38 digits always fit in 128 bits, with room for rounding up.
constexpr long long kMaxDigits128 = 38;

// |number| * 10^shift rounded to an integer, ties to even; false when the whole part has more
// than 38 digits.
bool RoundedScaled(const ExactDecimal& number, long long shift, Uint128* out) {
  *out = 0;
  if (number.digits.empty()) return true;
  // 1.25 has digits 125 and point 1; with shift 1, whole is 2 and the magnitude 12. The digit left
  // over is a lone 5 and 12 is even, so 12 stays, while 1.35 goes from 13 to 14.
  const long long whole = number.point + shift;  // digits before the point once shifted
  if (whole > kMaxDigits128) return false;
  if (whole < 0) return true;  // below 0.1
  const auto count = static_cast<std::size_t>(whole);
  Uint128 magnitude = 0;
  for (std::size_t i = 0; i < count; ++i) {
    magnitude = magnitude * 10 + (i < number.digits.size() ? number.digits[i] - '0' : 0);
  }
  if (count < number.digits.size()) {
    const char first = number.digits[count];
    const bool moreFollow = number.digits.size() > count + 1;  // trailing zeros were dropped
    if (first > '5' || (first == '5' && (moreFollow || magnitude % 2 == 1))) ++magnitude;
  }
  *out = magnitude;
  return true;
}

std::string DecimalDigits(Uint128 magnitude) {
  if (magnitude == 0) return "0";
  std::string digits;
  while (magnitude != 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  }
  return digits;
}

}  // namespace

ExactDecimal FromCurrency(const CY& value) {
  const bool negative = value.int64 < 0;
  // Negating in unsigned arithmetic keeps the most negative value exact.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value.int64) : static_cast<std::uint64_t>(value.int64);
  // The largest magnitude, 2^63, has 19 digits, so the buffer cannot run out and the error code of
  // to_chars needs no check.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  return FromDigits(negative, std::string_view(digits, static_cast<std::size_t>(end - digits)), 4);
}

bool ToCurrency(const ExactDecimal& number, CY* out) {
  Uint128 magnitude = 0;
  if (!RoundedScaled(number, 4, &magnitude)) return false;
  constexpr auto kMax = static_cast<Uint128>(std::numeric_limits<std::int64_t>::max());
  // The negative side reaches one further: 2^63 passes with a minus sign, and 0 - bits then gives
  // the lowest 64-bit value.
  if (magnitude > kMax + (number.negative ? 1 : 0)) return false;
  const auto bits = static_cast<std::uint64_t>(magnitude);
  out->int64 = static_cast<std::int64_t>(number.negative ? 0 - bits : bits);
  return true;
}

bool IsWellFormed(const DECIMAL& value) {
  return value.scale <= DECIMAL_MAX_SCALE && (value.sign & ~DECIMAL_NEG) == 0;
}

ExactDecimal FromDecimal(const DECIMAL& value) {
  const Uint128 magnitude = (Uint128{value.Hi32} << 64) | value.Lo64;
  return FromDigits(value.sign == DECIMAL_NEG, DecimalDigits(magnitude), value.scale);
}

bool ToDecimal(const ExactDecimal& number, int minimumScale, DECIMAL* out) {
  const long long needed = static_cast<long long>(number.digits.size()) - number.point;
  long long scale = needed < minimumScale ? minimumScale : needed;
  if (scale > DECIMAL_MAX_SCALE) scale = DECIMAL_MAX_SCALE;
  // A retry with one place fewer starts again from the original digits, so rounding errors do not
  // add up.
  for (;; --scale) {
    if (scale < 0) return false;
    Uint128 magnitude = 0;
    if (!RoundedScaled(number, scale, &magnitude) || magnitude > kDecimalMax) continue;
    // Rounding may have left zeros at the end that no longer need their places.
    if (magnitude == 0) scale = minimumScale;
    // With minimumScale 0, magnitude 1200 at scale 3 becomes 12 at scale 1.
    while (scale > minimumScale && magnitude % 10 == 0) {
      magnitude /= 10;
      --scale;
    }
    DECIMAL result{};
    result.scale = static_cast<BYTE>(scale);
    // A value rounded to zero drops its minus sign.
    result.sign = number.negative && magnitude != 0 ? DECIMAL_NEG : 0;
    result.Hi32 = static_cast<ULONG>(magnitude >> 64);
    result.Lo64 = static_cast<ULONGLONG>(magnitude);
    *out = result;
    return true;
  }
}

}  // namespace cvplat::decimal_detail
