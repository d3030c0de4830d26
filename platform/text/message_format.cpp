/*
 * Expands "%1" to "%9" from inserts in one left-to-right pass and turns line breaks into blanks;
 * inserted text is appended as it is, so its own percent signs and line breaks stay.
 */
#include <platform/message_format.h>

namespace cvplat {

std::string FormatMessageText(std::string_view pattern, std::span<const std::string> inserts) {
  std::string out;
  out.reserve(pattern.size() + 64);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size()) {
      const char next = pattern[i + 1];
      if (next >= '1' && next <= '9') {
        // Just one digit is read, so "%10" gives the first insert followed by a 0.
        const std::size_t index = static_cast<std::size_t>(next - '1');
        // A number without a matching insert leaves nothing in the output.
        if (index < inserts.size()) out += inserts[index];
        ++i;
        continue;
      }
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    // With the maximum-width mask every hard line break becomes a single blank.
    if (c == '\r' && i + 1 < pattern.size() && pattern[i + 1] == '\n') {
      out += ' ';
      ++i;
      continue;
    }
    if (c == '\n') {
      out += ' ';
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace cvplat
