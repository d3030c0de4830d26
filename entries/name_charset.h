// The characters physical and virtual names may use: ASCII letters, digits, "_" and "!".
// The test is per UTF-16 code unit, so anything outside ASCII fails; the empty text passes.
#pragma once

#include <algorithm>
#include <string_view>

namespace corvane {

constexpr bool IsNameCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_' || c == u'!';
}

constexpr bool IsValidNameText(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), IsNameCharacter);
}

}  // namespace corvane
