// VariantChangeType to VT_BSTR.
//
// Integers in decimal; reals in the shortest form that reads back to the same value ("0.1",
// "2.5", "1E+20", "1E-07"), zero without sign, "NaN", "Infinity", "-Infinity"; CY and DECIMAL in
// their plain digits ("1.5", "-0.0001", "12"); DATE as the en-US locale writes it; booleans as
// "True" / "False".
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "text/date_text.h"
#include "variant_value.h"

namespace cvplat::variant_detail {

namespace {

// Lays out the shortest round-trip digits of a finite, non-zero real: plain notation for
// moderate magnitudes, otherwise d.dddE+XX.
template <typename T>
std::size_t FormatReal(T value, char* out) {
  char scientific[64];
  // The type of value decides the digits: a float gets the fewest that identify it among floats.
  // At most 17 digits with sign, point and exponent fit easily, so the error code is not checked.
  const auto result = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific);
  const std::string_view text(scientific, static_cast<std::size_t>(result.ptr - scientific));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = 0;
  // from_chars accepts a minus sign but no plus, so "e+20" is entered after its sign and "e-07" at
  // it, giving 20 and -7.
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
  // The bounds are inclusive: 1e-5 gives "0.00001" and 1e14 gives "100000000000000", while 1e15
  // becomes "1E+15".
  if (exponent >= kSmallestPlain && exponent <= kLargestPlain) {
    if (exponent < 0) {
      *p++ = '0';
      *p++ = '.';
      // Writes one zero fewer than the exponent's size: 1.5e-03 gets two, giving "0.0015".
      for (int i = -1; i > exponent; --i) *p++ = '0';
      for (std::size_t i = 0; i < count; ++i) *p++ = digits[i];
    } else {
      const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
      // Pads with zeros when the digits end before the units place: 1.2e+03 has whole = 4 and
      // digits "12", giving "1200".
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
    // The exponent has at least two digits, as in "1E-07"; three stay as they are, as in "1E+100".
    if (magnitude < 10) *p++ = '0';
    p = std::to_chars(p, p + 8, magnitude).ptr;
  }
  return static_cast<std::size_t>(p - out);
}

BSTR AsciiToBstr(std::string_view text) {
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
  if (result == nullptr) return nullptr;
  // Widening byte by byte is correct only for ASCII text.
  for (std::size_t i = 0; i < text.size(); ++i) result[i] = static_cast<unsigned char>(text[i]);
  return result;
}

}  // namespace

// On success the caller owns the string in out. The text view may point into buffer or owned, so
// both must outlive the switch.
HRESULT ToText(const Value& value, BSTR* out) {
  char buffer[64];
  std::string owned;
  std::string_view text;
  switch (value.kind) {
    case Value::Kind::kText:
      // A null source string stays null and succeeds; below this point a null result means that
      // allocation failed.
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
      if (value.date) {
        if (!cvplat::date_detail::FormatDate(value.real, &owned)) return E_INVALIDARG;
        text = owned;
      } else if (value.plainText && value.exact) {
        // Uses the exact digits because value.real is already rounded to a double and could lose
        // the last digits of a long DECIMAL.
        owned = cvplat::decimal_detail::PlainText(*value.exact);
        text = owned;
      } else if (std::isnan(value.real)) {
        text = "NaN";
      } else if (std::isinf(value.real)) {
        text = value.real < 0 ? "-Infinity" : "Infinity";
      } else if (value.real == 0) {
        // Also catches negative zero, which would otherwise be written with its sign.
        text = "0";
      } else if (value.single) {
        // Narrowing back to float matters: 0.1 held as a float would print as
        // "0.10000000149011612" if formatted as a double.
        text = std::string_view(buffer, FormatReal(static_cast<float>(value.real), buffer));
      } else {
        text = std::string_view(buffer, FormatReal(value.real, buffer));
      }
      break;
  }
  *out = AsciiToBstr(text);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace cvplat::variant_detail
