/*
 * Turns command-line text into a LONG, a double or a bool, or throws a usage failure that quotes
 * the text and names the property. Both number parsers find their start with NumberStart, convert
 * with from_chars and accept the result only when it used up the whole text. ParseBoolean looks
 * the lower-cased text up in the two word lists.
 */
#include "tools/corvane/value_text.h"

#include "tools/corvane/failure.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace corvane_cli {
namespace {

[[noreturn]] void NotA(const char* what, std::string_view text, std::string_view property) {
  std::string message("\"");
  message.append(text).append("\" is not ").append(what).append(" (").append(property).append(")");
  throw CommandFailure(std::move(message), kUsage);
}

// Where the number starts: after a leading "+", which from_chars does not take. A sign after
// it ("+-5") is no number.
const char* NumberStart(std::string_view text) {
  // "+5" starts at the 5 and "-5" at its minus, which from_chars reads itself. A lone "+" gives
  // the end of the text, where from_chars finds no digits and reports an error.
  const char* begin = text.data();
  if (!text.empty() && text.front() == '+') ++begin;
  return (begin != text.data() && begin != text.data() + text.size() && *begin == '-') ? nullptr : begin;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

LONG ParseInteger(std::string_view text, std::string_view what) {
  // Wider than the result, so that 2147483648 converts and then fails the range check instead of
  // being cut to 32 bits.
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const char* begin = NumberStart(text);
  if (!begin) NotA("a whole number from -2147483648 to 2147483647", text, what);
  const auto [stop, error] = std::from_chars(begin, end, value);
  // stop short of end means trailing characters, as in "12x" or "12 ".
  if (text.empty() || error != std::errc() || stop != end || value < INT32_MIN || value > INT32_MAX)
    NotA("a whole number from -2147483648 to 2147483647", text, what);
  return static_cast<LONG>(value);
}

double ParseReal(std::string_view text, std::string_view what) {
  double value = 0;
  const char* end = text.data() + text.size();
  const char* begin = NumberStart(text);
  if (!begin) NotA("a finite number", text, what);
  const auto [stop, error] = std::from_chars(begin, end, value);
  // from_chars also reads "inf" and "nan" without an error, hence the isfinite test.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) NotA("a finite number", text, what);
  return value;
}

bool ParseBoolean(std::string_view text, std::string_view what) {
  const std::string word = Lower(text);
  if (std::find(std::begin(kTrueWords), std::end(kTrueWords), word) != std::end(kTrueWords)) return true;
  if (std::find(std::begin(kFalseWords), std::end(kFalseWords), word) != std::end(kFalseWords)) return false;
  // NotA does not return, so no value is needed after it.
  NotA("true or false", text, what);
}

}  // namespace corvane_cli
