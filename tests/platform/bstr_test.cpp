#include <gtest/gtest.h>
#include <platform/bstr.h>
#include <platform/bstr_string.h>
#include <platform/text.h>

#include <cstring>
#include <string_view>

namespace {

// Owns a BSTR for the length of a test.
struct ScopedBstr {
  explicit ScopedBstr(BSTR value) : text(value) {}
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  ~ScopedBstr() { SysFreeString(text); }
  BSTR text;
};

// Copies the four bytes in front of the characters with memcpy, so no aligned integer has to exist
// there. The pointer must not be null.
std::uint32_t PrefixOf(BSTR text) {
  std::uint32_t prefix = 0;
  std::memcpy(&prefix, reinterpret_cast<const unsigned char*>(text) - sizeof prefix, sizeof prefix);
  return prefix;
}

TEST(Bstr, NullAndEmptyAreDistinctValues) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);

  ScopedBstr empty(SysAllocString(u""));
  ASSERT_NE(empty.text, nullptr);
  EXPECT_EQ(SysStringLen(empty.text), 0u);
  EXPECT_EQ(empty.text[0], u'\0');
}

TEST(Bstr, LengthsAndLayout) {
  struct Case {
    std::u16string_view text;
    UINT length;
  } const cases[] = {
      {u"a", 1},
      {u"hello", 5},
      {u"\u00e4\u20ac", 2},
      {u"\U0001D11E", 2},  // one character outside the BMP is two code units
  };
  for (const Case& c : cases) {
    // SysAllocString gets no length and stops at a terminator; data() has one here because each
    // view covers a whole literal.
    ScopedBstr text(SysAllocString(c.text.data()));
    ASSERT_NE(text.text, nullptr);
    EXPECT_EQ(SysStringLen(text.text), c.length);
    EXPECT_EQ(SysStringByteLen(text.text), c.length * 2);
    // The prefix just before the characters holds the byte count; a terminator follows them.
    EXPECT_EQ(PrefixOf(text.text), c.length * 2);
    EXPECT_EQ(text.text[c.length], u'\0');
    EXPECT_EQ(std::u16string_view(text.text, c.length), c.text);
  }
}

TEST(Bstr, AllocLenKeepsEmbeddedZerosAndTerminates) {
  const char16_t source[] = u"a\0b\0c";
  // Takes a, 0, b, 0 and leaves out the c, so index 4 must hold a new terminator and not the next
  // source unit.
  ScopedBstr text(SysAllocStringLen(source, 4));
  ASSERT_NE(text.text, nullptr);
  EXPECT_EQ(SysStringLen(text.text), 4u);
  EXPECT_EQ(std::u16string_view(text.text, 4), std::u16string_view(u"a\0b\0", 4));
  EXPECT_EQ(text.text[4], u'\0');
}

TEST(Bstr, AllocLenTruncatesLongerText) {
  ScopedBstr text(SysAllocStringLen(u"abcdef", 3));
  ASSERT_NE(text.text, nullptr);
  // Built without a length, this view ends at the first zero, so it also proves the terminator at
  // index 3.
  EXPECT_EQ(std::u16string_view(text.text), u"abc");
}

TEST(Bstr, AllocLenWithoutTextGivesZeroedCharacters) {
  ScopedBstr text(SysAllocStringLen(nullptr, 5));
  ASSERT_NE(text.text, nullptr);
  EXPECT_EQ(SysStringLen(text.text), 5u);
  // Runs to index 5 inclusive to cover the terminator as well.
  for (UINT i = 0; i <= 5; ++i) EXPECT_EQ(text.text[i], u'\0') << i;
}

TEST(Bstr, LengthsWhoseByteCountDoesNotFitAreRefused) {
  // Doubled, 0x80000000 is 2^32, which wraps to 0 in 32 bits; an unchecked size would allocate
  // almost nothing.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
  EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(Bstr, ReAllocReplacesAndAcceptsItsOwnText) {
  BSTR text = SysAllocString(u"first value");
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(SysReAllocString(&text, u"second"), TRUE);
  EXPECT_EQ(std::u16string_view(text, SysStringLen(text)), u"second");

  // The source lies inside the string being replaced.
  ASSERT_EQ(SysReAllocString(&text, text + 3), TRUE);
  // Skipping three units of "second" leaves "ond". An implementation that freed the old string
  // before copying would read released memory here.
  EXPECT_EQ(std::u16string_view(text, SysStringLen(text)), u"ond");

  // A null source leaves the pointer null, so the test ends with nothing to free.
  ASSERT_EQ(SysReAllocString(&text, nullptr), TRUE);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(SysReAllocString(nullptr, u"x"), FALSE);
}

// ASCII is widened in place and anything else goes through the full conversion: both give what
// ToUtf16 gives, malformed bytes included, and empty text is an empty string, not null.
TEST(Bstr, FromUtf8ReadsAsToUtf16) {
  const std::string_view cases[] = {"",           "Name",       std::string_view("a\0b", 3), "caf\xC3\xA9",
                                    "\xE2\x82\xAC", "\xF0\x9F\x98\x80x", "bad \xC3", "\xFF\x7F"};
  for (const std::string_view text : cases) {
    const cvplat::Bstr converted = cvplat::Bstr::FromUtf8(text);
    ASSERT_FALSE(converted.is_null());
    EXPECT_EQ(converted.view(), cvplat::ToUtf16(text)) << text;
    EXPECT_EQ(converted.get()[converted.length()], u'\0');
  }
}

}  // namespace
