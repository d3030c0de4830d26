#include "decimal_text.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace cvplat::decimal_detail {

namespace {

// Exponents are saturated here: far beyond any representable magnitude, and no arithmetic on
// them can overflow, whatever the length of the text.
constexpr long long kExponentCap = 1'000'000'000'000'000LL;

// A double needs at most 767 significant digits to tell apart the two candidates it lies between;
// more digits only matter as "something non-zero follows", which one extra digit says.
constexpr std::size_t kDigitsKept = 800;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

template <typename T>
bool ToBinary(const ExactDecimal& number, long long highestPoint, long long lowestPoint, T* out) {
  const T zero = number.negative ? -T{0} : T{0};
  if (number.digits.empty() || number.point < lowestPoint) {
    *out = zero;  // below half the smallest subnormal, or zero itself
    return true;
  }
  if (number.point > highestPoint) return false;
  std::string text = "0.";
  if (number.digits.size() > kDigitsKept) {
    text.append(number.digits, 0, kDigitsKept);
    text += '1';
  } else {
    text += number.digits;
  }
  text += 'e';
  text += std::to_string(number.point);
  T magnitude{};
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec == std::errc::result_out_of_range) {
    if (number.point > 0) return false;
    *out = zero;
    return true;
  }
  if (ec != std::errc{}) return false;
  *out = number.negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

bool ParseDecimal(std::string_view text, ExactDecimal* out) {
  ExactDecimal number;
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
    number.negative = text[pos] == '-';
    ++pos;
  }
  bool anyDigit = false;
  bool seenPoint = false;
  long long integerDigits = 0;  // digits before the point, after leading zeros
  long long skippedFractionZeros = 0;
  std::size_t trailingZeros = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '.') {
      if (seenPoint) return false;
      seenPoint = true;
      continue;
    }
    if (!IsDigit(c)) break;
    anyDigit = true;
    if (number.digits.empty() && c == '0') {
      if (seenPoint) ++skippedFractionZeros;
      continue;
    }
    number.digits += c;
    trailingZeros = c == '0' ? trailingZeros + 1 : 0;
    if (!seenPoint) ++integerDigits;
  }
  if (!anyDigit) return false;
  long long exponent = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool negativeExponent = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
      negativeExponent = text[pos] == '-';
      ++pos;
    }
    if (pos == text.size() || !IsDigit(text[pos])) return false;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
      exponent = exponent * 10 + (text[pos] - '0');
      if (exponent > kExponentCap) exponent = kExponentCap;
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (pos != text.size()) return false;
  number.digits.resize(number.digits.size() - trailingZeros);
  // Text lengths stay far below the cap, so none of this can overflow.
  number.point = number.digits.empty() ? 0 : integerDigits - skippedFractionZeros + exponent;
  *out = std::move(number);
  return true;
}

bool ToDouble(const ExactDecimal& number, double* out) {
  // 10^309 exceeds the largest double; below 10^-324 lies under half the smallest subnormal.
  return ToBinary(number, 310, -324, out);
}

bool ToFloat(const ExactDecimal& number, float* out) {
  return ToBinary(number, 40, -46, out);
}

bool RoundedMagnitude(const ExactDecimal& number, std::uint64_t* out) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (number.digits.empty() || number.point < 0) {
    *out = 0;  // below 0.1
    return true;
  }
  if (number.point > 20) return false;  // at least 10^20
  const auto whole = static_cast<std::size_t>(number.point);
  std::uint64_t magnitude = 0;
  for (std::size_t i = 0; i < whole; ++i) {
    const unsigned digit = i < number.digits.size() ? static_cast<unsigned>(number.digits[i] - '0') : 0;
    if (magnitude > (kMax - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  // The digits past the point decide, read exactly: above half rounds up, half rounds to even.
  bool up = false;
  if (whole < number.digits.size()) {
    const char first = number.digits[whole];
    const bool moreFollow = number.digits.size() > whole + 1;  // trailing zeros were dropped
    up = first > '5' || (first == '5' && (moreFollow || magnitude % 2 == 1));
  }
  if (up) {
    if (magnitude == kMax) return false;
    ++magnitude;
  }
  *out = magnitude;
  return true;
}

ExactDecimal FromDigits(bool negative, std::string_view digits, long long scale) {
  ExactDecimal number;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return number;
  const std::size_t last = digits.find_last_not_of('0');
  number.negative = negative;
  number.digits.assign(digits.substr(first, last - first + 1));
  number.point = static_cast<long long>(digits.size() - first) - scale;
  return number;
}

namespace {

// Scientific text of a double with the given digits after the point, read back exactly.
ExactDecimal ScientificDigits(double value, int precision) {
  // 767 significant digits and a four-digit exponent at the most.
  char text[800];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision);
  ExactDecimal number;
  ParseDecimal(std::string_view(text, static_cast<std::size_t>(result.ptr - text)), &number);
  return number;
}

}  // namespace

ExactDecimal FromDouble(double value) {
  // Every finite double has a terminating decimal expansion of at most 767 significant digits.
  return ScientificDigits(value, 770);
}

ExactDecimal FromDouble(double value, int significantDigits) {
  return ScientificDigits(value, significantDigits - 1);
}

std::string PlainText(const ExactDecimal& number) {
  if (number.digits.empty()) return "0";
  std::string text = number.negative ? "-" : "";
  const long long size = static_cast<long long>(number.digits.size());
  if (number.point <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-number.point), '0');
    text += number.digits;
  } else if (number.point >= size) {
    text += number.digits;
    text.append(static_cast<std::size_t>(number.point - size), '0');
  } else {
    const auto whole = static_cast<std::size_t>(number.point);
    text.append(number.digits, 0, whole);
    text += '.';
    text.append(number.digits, whole);
  }
  return text;
}

}  // namespace cvplat::decimal_detail
