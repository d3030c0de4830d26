// Text form of GUIDs: exact output, tolerant but strict input.
#include <gtest/gtest.h>
#include <platform/guid.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// Pairs GUID values with their canonical text and uses the pairs to check formatting and parsing
// in both directions. Formatting must give upper case with braces, while parsing also takes lower
// or mixed case and text without braces. Malformed text must be refused without touching the
// output.
struct GuidText {
  GUID guid;
  const char* text;
};

const GuidText kRoundTrips[] = {
    {GUID_NULL, "{00000000-0000-0000-0000-000000000000}"},
    {{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
     "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
    {{0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
     "{12345678-9ABC-DEF0-0123-456789ABCDEF}"},
    // Leading zeros in every group, and a distinct value in each Data4 byte position.
    {{0x00000001, 0x0002, 0x0003, {0x00, 0x04, 0x05, 0x00, 0x00, 0x06, 0x00, 0x07}},
     "{00000001-0002-0003-0004-050000060007}"},
};

// Takes each character as unsigned char because tolower is undefined for negative values other
// than EOF.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

TEST(GuidText, FormatsAndParsesEveryAcceptedForm) {
  for (const GuidText& c : kRoundTrips) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cvplat::GuidToString(c.guid), c.text);
    const std::string braced = c.text;
    // Drops the first and last characters, turning the 38-character braced form into the
    // 36-character bare one.
    const std::string bare = braced.substr(1, braced.size() - 2);
    for (const std::string& form : {braced, bare, Lower(braced), Lower(bare)}) {
      // Reset for every form, so a parse that succeeds without writing cannot pass on the previous
      // form's result; only the GUID_NULL row cannot show this.
      GUID parsed = GUID_NULL;
      ASSERT_TRUE(cvplat::GuidFromString(form, &parsed)) << form;
      EXPECT_TRUE(IsEqualGUID(parsed, c.guid)) << form;
    }
  }
}

TEST(GuidText, MixedCaseIsAccepted) {
  GUID parsed = GUID_NULL;
  ASSERT_TRUE(cvplat::GuidFromString("{12345678-9aBc-DeF0-0123-456789abCDEF}", &parsed));
  // The case of the input is not kept: formatting the parsed value gives upper case throughout.
  EXPECT_EQ(cvplat::GuidToString(parsed), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
}

TEST(GuidText, RejectsMalformedTextAndLeavesOutputAlone) {
  // The last entry holds a zero byte among its digits. The explicit length of 38 keeps the text
  // after that byte, which a plain literal conversion would drop, leaving a merely short string.
  const std::string rejects[] = {
      "",
      "{}",
      "{12345678-9ABC-DEF0-0123-456789ABCDEF",    // no closing brace
      "12345678-9ABC-DEF0-0123-456789ABCDEF}",    // no opening brace
      "(12345678-9ABC-DEF0-0123-456789ABCDEF)",   // wrong brackets
      "}12345678-9ABC-DEF0-0123-456789ABCDEF{",   // braces swapped
      "{12345678-9ABC-DEF0-0123-456789ABCDE}",    // a digit short
      "{12345678-9ABC-DEF0-0123-456789ABCDEF0}",  // a digit too many
      "{1234567-89ABC-DEF0-0123-456789ABCDEF}",   // dash moved
      "{12345678-9ABC-DEF0-0123456789ABCDEF}",    // dash missing
      "{12345678-9ABC-DEF0-01-23-456789ABCDEF}",  // extra dash in the last group
      "{12345678_9ABC_DEF0_0123_456789ABCDEF}",   // other separators
      "{1234567G-9ABC-DEF0-0123-456789ABCDEF}",   // not hex
      "{12345678-9ABC-DEF0-0123-456789ABCDEg}",
      "{+2345678-9ABC-DEF0-0123-456789ABCDEF}",  // strtoul would take these
      "{ 2345678-9ABC-DEF0-0123-456789ABCDEF}",
      "{0x345678-9ABC-DEF0-0123-456789ABCDEF}",
      "{12345678-9ABC--EF0-0123-456789ABCDEF}",
      " 12345678-9ABC-DEF0-0123-456789ABCDEF",
      "12345678-9ABC-DEF0-0123-456789ABCDEF ",
      " {12345678-9ABC-DEF0-0123-456789ABCDEF}",
      std::string("{12345678-9ABC-DEF0-0123-456789ABC\0EF}", 38),
  };
  // Matches none of the values spelled in the rejected texts, so even a parse that fails halfway
  // and has stored only some fields shows up.
  const GUID sentinel = {0xCAFEF00D, 0x1111, 0x2222, {3, 3, 3, 3, 3, 3, 3, 3}};
  for (const std::string& text : rejects) {
    GUID parsed = sentinel;
    EXPECT_FALSE(cvplat::GuidFromString(text, &parsed)) << text;
    EXPECT_TRUE(IsEqualGUID(parsed, sentinel)) << text;
  }
}

// The class tables are ordered by GuidLess: the order of the bytes in memory, whatever the field
// a difference lies in.
TEST(Guid, LessOrdersAsTheBytesInMemory) {
  const GUID guids[] = {
      {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0x100, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0, 1, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0, 0, 0x100, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0, 0, 0, {1, 0, 0, 0, 0, 0, 0, 0}},
      {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}},
      {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0xFF}},
      {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x6138EC77, 0xFFC2, 0x4CBE, {0x89, 0x19, 0xC4, 0xFD, 0xA8, 0xAF, 0xD4, 0xEA}},
  };
  const cvplat::GuidLess less;
  for (const GUID& a : guids) {
    for (const GUID& b : guids) {
      EXPECT_EQ(less(a, b), std::memcmp(&a, &b, sizeof(GUID)) < 0)
          << cvplat::GuidToString(a) << " < " << cvplat::GuidToString(b);
    }
  }
}

}  // namespace
