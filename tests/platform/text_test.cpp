/*
 * Converts between UTF-16 and UTF-8 both ways and compares the returned strings: well-formed text
 * must survive the round trip and match known bytes, and each ill-formed part must turn into
 * U+FFFD while the text around it is kept.
 */
#include <gtest/gtest.h>
#include <platform/text.h>

#include <string>

namespace {

TEST(Text, WellFormedTextRoundTrips) {
  const std::u16string samples[] = {u"", u"plain", u"\u00e4\u00f6\u00fc \u20ac", u"\U0001D11E x",
                                    std::u16string(u"a\0b", 3)};
  for (const std::u16string& sample : samples) {
    EXPECT_EQ(cvplat::ToUtf16(cvplat::ToUtf8(sample)), sample);
  }
  // Two, three and four bytes in turn. Fixed bytes catch a mistake that both directions share and
  // a round trip would hide.
  EXPECT_EQ(cvplat::ToUtf8(u"\u00e4\u20ac\U0001D11E"), "\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E");
}

TEST(Text, UnpairedSurrogatesBecomeReplacementCharacters) {
  const std::u16string lone_high = std::u16string(u"a") + char16_t(0xD800) + u"b";
  const std::u16string lone_low = std::u16string(1, char16_t(0xDC00));
  const std::u16string reversed = {char16_t(0xDC00), char16_t(0xD800)};
  // The literal is split because b is a hex digit and would join the escape before it.
  EXPECT_EQ(cvplat::ToUtf8(lone_high),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(cvplat::ToUtf8(lone_low), "\xEF\xBF\xBD");
  EXPECT_EQ(cvplat::ToUtf8(reversed), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Text, IllFormedUtf8BecomesOneReplacementPerBrokenPart) {
  // E2 82 begins a valid sequence and counts once; C0 can begin none, so C0 AF counts twice.
  struct Case {
    std::string input;
    std::u16string expected;
  } const cases[] = {
      {"\x80", u"\uFFFD"},                                // stray continuation byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xE2\x82", u"\uFFFD"},                            // truncated at the end
      {"\xE2\x82x", u"\uFFFDx"},                          // truncated, next byte kept
      {"\xF0\x9D\x84", u"\uFFFD"},
      {"\xFF"
       "a",
       u"\uFFFDa"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cvplat::ToUtf16(c.input), c.expected) << testing::PrintToString(c.input);
  }
}

}  // namespace
