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

// (negative ? -1 : 1) * DIGITS / 10^scale, for decimal digits that may carry leading or trailing
// zeros.
ExactDecimal FromDigits(bool negative, std::string_view digits, long long scale);

// The exact value of a finite double, every binary digit of it written out in decimal.
ExactDecimal FromDouble(double value);
// A finite double rounded to the given number of significant decimal digits.
ExactDecimal FromDouble(double value, int significantDigits);

// The shortest plain text of the number: no exponent, no trailing zeros in the fraction, a zero
// before a leading point, and "0" for zero whatever its sign.
std::string PlainText(const ExactDecimal& number);

}  // namespace cvplat::decimal_detail
