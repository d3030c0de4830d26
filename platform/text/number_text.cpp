/*
 * Turns UTF-16 text into either raw bits or an exact decimal. Parse trims the text and narrows it
 * to ASCII, then hands it to ParseRadix if it starts with an ampersand; otherwise it takes off an
 * outer sign or parentheses and leaves the digits to ParseDecimal. The output is meaningful only
 * when the result is kNumber.
 */
#include "number_text.h"

#include <string>

namespace cvplat::number_text {

namespace {

constexpr char16_t kNoBreakSpace = u'\u00A0';

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Above both bases, so the range test in ParseRadix rejects the character.
  return 99;
}

ParseResult ParseRadix(std::string_view text, ParsedNumber* out) {
  if (text.size() < 3) return ParseResult::kNotANumber;
  unsigned base = 0;
  switch (text[1]) {
    case 'H':
    case 'h':
      base = 16;
      break;
    case 'O':
    case 'o':
      base = 8;
      break;
    default:
      return ParseResult::kNotANumber;
  }
  std::uint64_t bits = 0;
  bool tooLarge = false;
  for (const char c : text.substr(2)) {
    const auto digit = static_cast<unsigned>(DigitValue(c));
    if (digit >= base) return ParseResult::kNotANumber;
    // A too-large number is only reported once all of the text is known to be digits.
    if (bits > (UINT64_MAX - digit) / base) tooLarge = true;
    // This may wrap once tooLarge is set, which is harmless for unsigned arithmetic: the flag
    // stays set and the bits are dropped.
    bits = bits * base + digit;
  }
  if (tooLarge) return ParseResult::kTooLarge;
  out->radix = true;
  out->bits = bits;
  return ParseResult::kNumber;
}

}  // namespace

bool IsBlank(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

ParseResult Parse(std::u16string_view raw, ParsedNumber* out) {
  std::u16string_view trimmed = TrimBlanks(raw);
  std::string ascii;
  ascii.reserve(trimmed.size());
  // Before the digits come blanks (a no-break space among them) and at most one sign, in any
  // order: " - 12" is -12.
  const auto skipLeadingBlanks = [&trimmed] {
    while (!trimmed.empty() && (IsBlank(trimmed.front()) || trimmed.front() == kNoBreakSpace)) {
      trimmed.remove_prefix(1);
    }
  };
  skipLeadingBlanks();
  if (!trimmed.empty() && (trimmed.front() == u'-' || trimmed.front() == u'+')) {
    // Copying the sign before skipping more blanks closes the gap: "- 12" becomes "-12".
    ascii.push_back(static_cast<char>(trimmed.front()));
    trimmed.remove_prefix(1);
    skipLeadingBlanks();
  }
  for (const char16_t c : trimmed) {
    // A no-break space after the number ends up here, since TrimBlanks leaves it in place.
    if (c > 0x7F) return ParseResult::kNotANumber;
    ascii.push_back(static_cast<char>(c));
  }
  *out = ParsedNumber{};
  std::string_view text = ascii;
  // With a sign in front, "-&H10" misses this branch and fails in ParseDecimal.
  if (!text.empty() && text.front() == '&') return ParseRadix(text, out);

  // A sign or parentheses outside the digits stand in for the leading sign.
  bool negative = false;
  bool signOutside = false;
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    negative = true;
    signOutside = true;
    // "(5)" leaves "5"; "()" leaves an empty text, which ParseDecimal refuses.
    text = text.substr(1, text.size() - 2);
  } else if (!text.empty() && (text.back() == '-' || text.back() == '+')) {
    negative = text.back() == '-';
    signOutside = true;
    text.remove_suffix(1);
  }
  // ParseDecimal accepts a leading sign itself, so "(-5)" and "-5-" have to be refused before it
  // runs.
  if (signOutside && !text.empty() && (text.front() == '-' || text.front() == '+')) {
    return ParseResult::kNotANumber;
  }
  if (!decimal_detail::ParseDecimal(text, &out->decimal)) return ParseResult::kNotANumber;
  if (signOutside) out->decimal.negative = negative;
  // Judged by spelling, not value: "12" is whole, "12.0" and "1e3" are not.
  out->whole = text.find_first_of(".eE") == std::string_view::npos;
  return ParseResult::kNumber;
}

}  // namespace cvplat::number_text
