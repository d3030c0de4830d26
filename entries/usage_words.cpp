/*
 * Matches caller text against the fixed words, folding only A to Z, so the outcome does not depend
 * on the locale.
 */
#include "entries/usage_words.h"

#include <platform/text.h>

#include <algorithm>
#include <string>

namespace corvane {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsWord(std::u16string_view text, std::string_view word) {
  const std::string narrow = cvplat::ToUtf8(text);
  // Both ranges are bounded, so lengths must agree: "optional" matches "Optional", "Option" does
  // not.
  return std::equal(narrow.begin(), narrow.end(), word.begin(), word.end(),
                    [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

bool IsUsageWord(std::u16string_view text) {
  return IsWord(text, kUsageNone) || IsWord(text, kUsageOptional) || IsWord(text, kUsageRequired);
}

}  // namespace corvane
