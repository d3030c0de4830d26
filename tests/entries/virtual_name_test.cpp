// Virtual names: Name and MapTo may be empty only while ranges exist, and Add keeps a virtual
// name without ranges out unless both are set.
#include <gtest/gtest.h>

#include <functional>

#include "foreign_names.h"
#include "names_test_support.h"

namespace {

using namespace names_test;

// Builds virtual-name elements through their interface, then writes, reads back or adds them to a
// collection, checking the result code, the error description and the state left behind. NewName
// prepares an element and calls AddRange for its ranges. Ranges have to go in before a name is
// emptied, because an element with no range refuses an empty Name or MapTo. The Add test runs a
// table of element makers against a fresh collection for each case.
class VirtualNameTest : public NamesTest {
 protected:
  // An empty name or mapTo is left unwritten instead of being written as an empty string, which
  // put_Name and put_MapTo refuse while there is no range. So NewName(u"V", u"", 0) returns an
  // element whose MapTo was never set.
  static ComPtr<IZelVirtualName> NewName(std::u16string_view name, std::u16string_view mapTo,
                                         int ranges) {
    auto element = Create<IZelVirtualName>(CLSID_ZelVirtualName);
    // The names count up from R1: i = 0 gives R1 and i = 1 gives R2. A single digit is appended,
    // so this works for up to nine ranges.
    for (int i = 0; i < ranges; ++i)
      AddRange(element.get(), std::u16string(u"R") + char16_t(u'1' + i));
    if (!name.empty()) {
      // An ASSERT cannot be used here, because it returns without a value and this function
      // returns the element.
      EXPECT_EQ(Write(element.get(), &IZelVirtualName::put_Name, name), S_OK);
    }
    if (!mapTo.empty()) {
      EXPECT_EQ(Write(element.get(), &IZelVirtualName::put_MapTo, mapTo), S_OK);
    }
    return element;
  }
  // A failed ASSERT leaves only this helper, and the caller carries on with the element as it is.
  static void AddRange(IZelVirtualName* element, std::u16string_view rangeName) {
    ComPtr<IZelVirtualRangeCollection> ranges;
    ASSERT_EQ(element->get_VirtualRanges(ranges.put()), S_OK);
    auto range = Create<IZelVirtualRange>(CLSID_ZelVirtualRange);
    ASSERT_EQ(Write(range.get(), &IZelVirtualRange::put_Name, rangeName), S_OK);
    ASSERT_EQ(ranges->Add(range.get()), S_OK);
  }
};

TEST_F(VirtualNameTest, NameAndMapToMayBeEmptyOnlyWithRanges) {
  auto element = NewName(u"V", u"M", 0);
  EXPECT_EQ(Write(element.get(), &IZelVirtualName::put_Name, u""), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakenDescription(),
            "Corvane.ZelVirtualName.1: put_Name failed.  Invalid argument. The name of the "
            "ZelVirtualName cannot be empty when the ZelVirtualRangeCollection is empty. ");
  // The description of the first refusal has been taken by now, so the next text checked belongs
  // to this call.
  EXPECT_EQ(Write(element.get(), &IZelVirtualName::put_MapTo, u""), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakenDescription(),
            "Corvane.ZelVirtualName.1: put_MapTo failed.  Invalid argument. MapTo of the "
            "ZelVirtualName cannot be empty when the ZelVirtualRangeCollection is empty. ");
  // A refused write leaves the earlier value in place.
  EXPECT_EQ(Read(element.get(), &IZelVirtualName::get_Name), u"V");
  EXPECT_EQ(Read(element.get(), &IZelVirtualName::get_MapTo), u"M");

  // One range is enough to reverse the rule: the same two writes now succeed, and both values may
  // be empty together.
  AddRange(element.get(), u"R");
  EXPECT_EQ(Write(element.get(), &IZelVirtualName::put_Name, u""), S_OK);
  EXPECT_EQ(Write(element.get(), &IZelVirtualName::put_MapTo, u""), S_OK);
  EXPECT_EQ(Read(element.get(), &IZelVirtualName::get_Name), u"");
  EXPECT_EQ(Read(element.get(), &IZelVirtualName::get_MapTo), u"");
}

TEST_F(VirtualNameTest, AddNeedsNameAndMapToOrARange) {
  const std::string prefix = "Corvane.ZelVirtualNameCollection.1: Add failed.  ";
  const std::string emptyName =
      prefix + "Invalid argument. The name of the element cannot be empty. ";
  // The ownership case captures this collection by reference, so it has to outlive the loop over
  // the cases.
  auto other = Create<IZelVirtualNameCollection>(CLSID_ZelVirtualNameCollection);
  struct Case {
    const char* what;
    // A maker instead of a finished element, so that the element is built inside the loop and a
    // failure while building it is reported under the case's name.
    std::function<ComPtr<IZelVirtualName>()> make;
    HRESULT code;
    std::string description;
  };
  const Case cases[] = {
      {"MapTo empty, no range", [] { return NewName(u"V", u"", 0); }, E_ZELCONFIG_INVALID_ARGUMENT,
       emptyName},
      {"Name empty, no range", [] { return NewName(u"", u"M", 0); }, E_ZELCONFIG_INVALID_ARGUMENT,
       emptyName},
      {"both set", [] { return NewName(u"V", u"M", 0); }, S_OK, ""},
      {"MapTo empty, one range", [] { return NewName(u"V", u"", 1); }, S_OK, ""},
      {"both empty, one range", [] { return NewName(u"", u"", 1); }, S_OK, ""},
      {"a taken name", [] { return NewName(u"Taken", u"M", 0); }, E_ZELCONFIG_ALREADY_EXIST,
       prefix + "Taken already exists in the collection or it has already been owned by another "
                "collection. "},
      {"one owned by another collection",
       [&] {
         // The collection under test holds only Taken, so the refusal of Owned comes from its
         // owner and not from a clash of names.
         auto owned = NewName(u"Owned", u"M", 0);
         EXPECT_EQ(other->Add(owned.get()), S_OK);
         return owned;
       },
       E_ZELCONFIG_ALREADY_EXIST,
       prefix + "Owned already exists in the collection or it has already been owned by another "
                "collection. "},
      {"a foreign object with an absent name",
       [] {
         // Only mapTo is filled in. An absent name gets the bare invalid-argument text, without
         // the sentence about an empty name.
         ForeignVirtualName* fields = nullptr;
         auto foreign = MakeForeign<ForeignVirtualName, IZelVirtualName>(&fields);
         fields->mapTo = Bstr(u"M");
         return foreign;
       },
       E_ZELCONFIG_INVALID_ARGUMENT, prefix + "Invalid argument.  "},
      {"a foreign object with an absent MapTo and unreadable ranges",
       [] {
         ForeignVirtualName* fields = nullptr;
         auto foreign = MakeForeign<ForeignVirtualName, IZelVirtualName>(&fields);
         // With the name present and MapTo absent, the refusal has the same text as for an empty
         // name.
         fields->name = Bstr(u"F");
         return foreign;
       },
       E_ZELCONFIG_INVALID_ARGUMENT, emptyName},
      {"a foreign object",
       [] {
         ForeignVirtualName* fields = nullptr;
         auto foreign = MakeForeign<ForeignVirtualName, IZelVirtualName>(&fields);
         // Both strings are present, so the argument checks pass and Add fails later, with a
         // different code.
         fields->name = Bstr(u"F");
         fields->mapTo = Bstr(u"M");
         return foreign;
       },
       E_ZELCONFIG_UNEXPECTED, prefix + "Unexpected error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto collection = Create<IZelVirtualNameCollection>(CLSID_ZelVirtualNameCollection);
    // Taken is in the collection before the case runs, so the count is 2 after a successful Add
    // and stays 1 after a refused one.
    ASSERT_EQ(collection->Add(NewName(u"Taken", u"M", 0).get()), S_OK);
    auto element = c.make();
    EXPECT_EQ(collection->Add(element.get()), c.code);
    if (c.code == S_OK) {
      EXPECT_EQ(CountOf(collection.get()), 2);
    } else {
      EXPECT_EQ(TakenDescription(), c.description);
      EXPECT_EQ(CountOf(collection.get()), 1);
    }
  }
  auto collection = Create<IZelVirtualNameCollection>(CLSID_ZelVirtualNameCollection);
  EXPECT_EQ(collection->Add(nullptr), E_ZELCONFIG_INVALID_POINTER);
  EXPECT_EQ(TakenDescription(), prefix + "Invalid pointer. ");
}

TEST_F(VirtualNameTest, StartingPhysicalIndexTakesNegativeValues) {
  auto range = Create<IZelVirtualRange>(CLSID_ZelVirtualRange);
  ASSERT_EQ(range->put_StartingPhysicalIndex(-5), S_OK);
  LONG start = 0;
  EXPECT_EQ(range->get_StartingPhysicalIndex(&start), S_OK);
  EXPECT_EQ(start, -5);
}

}  // namespace
