// The character rule of physical and virtual names: ASCII letters, digits, "_" and "!" only,
// checked per UTF-16 code unit; each class refuses with its own detail text. MapTo has no rule.
#include "entries/name_charset.h"

#include <gtest/gtest.h>

#include "names_test_support.h"

namespace {

using namespace names_test;

// Runs one table of texts against the character test itself and against the name setters of both
// classes, with MapTo as the counterexample that takes the same texts unchecked. Each
// parameterised test first gives the object a range and a known name, then writes the text and
// expects either the new value or an error record with the old value kept. Null is tested
// separately, because it is refused as absent and not for its characters.
struct CharsetCase {
  std::u16string value;
  bool accepted;
};

// Six texts are accepted and fifteen refused. The last entry passes its length, 3, explicitly;
// built from the bare literal, the string would end at the zero unit and become the acceptable
// "a".
const CharsetCase kCases[] = {
    {u"DMM1", true},
    {u"abcxyzABCXYZ0189", true},
    {u"a_b!C9", true},
    {u"_", true},
    {u"!", true},
    {u"", true},  // passes the character test; the ranges added below let it through
    {u"Channel-1", false},
    {u"a b", false},
    {u"a.b", false},
    {u"caf\u00e9", false},
    {u"\u00c4rger", false},
    {u"\u0391", false},       // Greek capital alpha
    {u"x\U0001F600", false},  // a surrogate pair
    {u"tab\t", false},
    {u"a/b", false},
    {u"a@b", false},  // '@' sits just below 'A'
    {u"a[b", false},  // '[' just above 'Z'
    {u"a`b", false},  // '`' just below 'a'
    {u"a{b", false},  // '{' just above 'z'
    {u"a:b", false},  // ':' just above '9'
    {std::u16string(u"a\0b", 3), false},
};

class NameCharsetTest : public NamesTest, public ::testing::WithParamInterface<CharsetCase> {};
using AbsentNameTest = NamesTest;

TEST_P(NameCharsetTest, PhysicalNameAcceptsOnlyTheNameCharacters) {
  const CharsetCase& c = GetParam();
  EXPECT_EQ(corvane::IsValidNameText(c.value), c.accepted);
  auto name = Create<IZelPhysicalName>(CLSID_ZelPhysicalName);
  ComPtr<IZelPhysicalRangeCollection> ranges;
  ASSERT_EQ(name->get_PhysicalRanges(ranges.put()), S_OK);
  auto range = Create<IZelPhysicalRange>(CLSID_ZelPhysicalRange);
  ASSERT_EQ(Write(range.get(), &IZelPhysicalRange::put_Name, u"R"), S_OK);
  ASSERT_EQ(ranges->Add(range.get()), S_OK);
  // A known earlier value shows that a refused write changes nothing, and lets the accepted empty
  // text be told apart from a name that was never set.
  ASSERT_EQ(Write(name.get(), &IZelPhysicalName::put_Name, u"Before"), S_OK);

  const HRESULT hr = Write(name.get(), &IZelPhysicalName::put_Name, c.value);
  if (c.accepted) {
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(Read(name.get(), &IZelPhysicalName::get_Name), c.value);
  } else {
    EXPECT_EQ(hr, E_ZELCONFIG_INVALID_ARGUMENT);
    // Taken once and kept, so that source and description are compared from the same record.
    const auto record = testing_support::TakeErrorRecord();
    EXPECT_EQ(Utf8(record.source), "Corvane.ZelPhysicalName.1");
    EXPECT_EQ(Utf8(record.description),
              "Corvane.ZelPhysicalName.1: put_Name failed.  Invalid argument. The new value for "
              "PhysicalName.Name contains invalid characters. ");
    EXPECT_EQ(Read(name.get(), &IZelPhysicalName::get_Name), u"Before");
  }
}

TEST_P(NameCharsetTest, VirtualNameAcceptsOnlyTheNameCharactersButMapToTakesAnyText) {
  const CharsetCase& c = GetParam();
  auto name = Create<IZelVirtualName>(CLSID_ZelVirtualName);
  ComPtr<IZelVirtualRangeCollection> ranges;
  ASSERT_EQ(name->get_VirtualRanges(ranges.put()), S_OK);
  auto range = Create<IZelVirtualRange>(CLSID_ZelVirtualRange);
  ASSERT_EQ(Write(range.get(), &IZelVirtualRange::put_Name, u"R"), S_OK);
  ASSERT_EQ(ranges->Add(range.get()), S_OK);
  // As with physical names, the old value has to differ from the texts in the table.
  ASSERT_EQ(Write(name.get(), &IZelVirtualName::put_Name, u"Before"), S_OK);

  const HRESULT hr = Write(name.get(), &IZelVirtualName::put_Name, c.value);
  if (c.accepted) {
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(Read(name.get(), &IZelVirtualName::get_Name), c.value);
  } else {
    EXPECT_EQ(hr, E_ZELCONFIG_INVALID_ARGUMENT);
    const auto record = testing_support::TakeErrorRecord();
    EXPECT_EQ(Utf8(record.source), "Corvane.ZelVirtualName.1");
    // The detail here names the parameter 'newVal', whereas the physical name's detail names the
    // property, so the two expected texts cannot be shared.
    EXPECT_EQ(Utf8(record.description),
              "Corvane.ZelVirtualName.1: put_Name failed.  Invalid argument. The input name "
              "parameter 'newVal' contains invalid characters. ");
    EXPECT_EQ(Read(name.get(), &IZelVirtualName::get_Name), u"Before");
  }
  // Runs whether or not the name was accepted, so "a b", refused as a name, must be stored here
  // unchanged.
  EXPECT_EQ(Write(name.get(), &IZelVirtualName::put_MapTo, c.value), S_OK);
  EXPECT_EQ(Read(name.get(), &IZelVirtualName::get_MapTo), c.value);
}

// Both parameterised tests run once per table entry, which makes 21 runs each and 42 in total.
INSTANTIATE_TEST_SUITE_P(Values, NameCharsetTest, ::testing::ValuesIn(kCases));

// An absent value is refused without a detail by both classes (and by MapTo).
TEST_F(AbsentNameTest, IsAnInvalidArgumentWithoutDetail) {
  auto physical = Create<IZelPhysicalName>(CLSID_ZelPhysicalName);
  EXPECT_EQ(physical->put_Name(nullptr), E_ZELCONFIG_INVALID_ARGUMENT);
  // The two spaces at the end are what remains when the detail is empty: with a detail, its text
  // stands between them.
  EXPECT_EQ(TakenDescription(), "Corvane.ZelPhysicalName.1: put_Name failed.  Invalid argument.  ");
  auto virtualName = Create<IZelVirtualName>(CLSID_ZelVirtualName);
  EXPECT_EQ(virtualName->put_Name(nullptr), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakenDescription(), "Corvane.ZelVirtualName.1: put_Name failed.  Invalid argument.  ");
  EXPECT_EQ(virtualName->put_MapTo(nullptr), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakenDescription(), "Corvane.ZelVirtualName.1: put_MapTo failed.  Invalid argument.  ");
}

}  // namespace
