// The forms in which text may spell a number for VariantChangeType, as the platform's number
// parsing accepts them in the en-US locale.
#pragma once

#include <cstdint>
#include <string_view>

#include "decimal_text.h"

namespace cvplat::number_text {

// Space and the C0 controls tab, line feed, vertical tab, form feed and carriage return.
bool IsBlank(char16_t c);
std::u16string_view TrimBlanks(std::u16string_view text);

struct ParsedNumber {
  // "&H" (hexadecimal) or "&O" (octal) digits: the bits, which narrower signed kinds read as
  // two's complement when they fill the kind's width.
  bool radix = false;
  std::uint64_t bits = 0;
  // Otherwise the decimal number, and whether it was written without point or exponent.
  decimal_detail::ExactDecimal decimal;
  bool whole = false;
};

enum class ParseResult { kNumber, kNotANumber, kTooLarge };

// Blanks around the number are skipped, and before it a no-break space counts as one too; blanks
// may also stand between a leading sign and the digits. A decimal number may be negative by a
// leading or trailing sign or by parentheses around it (one of those only); "&H"/"&O" numbers
// take none.
// kTooLarge: "&H"/"&O" digits beyond 64 bits.
ParseResult Parse(std::u16string_view text, ParsedNumber* out);

}  // namespace cvplat::number_text
