// Decimal numbers read exactly from text, and rounded once from there: to the nearest double or
// float, or to the nearest integer, ties to even. However many digits the text has and however
// large its exponent, the result is the one the exact value rounds to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cvplat::decimal_detail {

// (negative ? -1 : 1) * 0.DIGITS * 10^point.
struct ExactDecimal {
  bool negative = false;
  std::string digits;  // significant digits without leading or trailing zeros; empty for zero
  long long point = 0;
};

// Reads [+|-]digits[.digits][(e|E)[+|-]digits] with at least one digit before the exponent.
// False when the text is anything else.
bool ParseDecimal(std::string_view text, ExactDecimal* out);

// The nearest double / float; false when the magnitude rounds past the largest finite one. Values
// too small to represent become zero (keeping the sign).
bool ToDouble(const ExactDecimal& number, double* out);
bool ToFloat(const ExactDecimal& number, float* out);

// The magnitude rounded to the nearest integer; false when it exceeds 2^64 - 1.
bool RoundedMagnitude(const ExactDecimal& number, std::uint64_t* out);

}  // namespace cvplat::decimal_detail
