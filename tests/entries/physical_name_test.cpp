// Physical names: the unnamed-needs-a-range rule, RCName, Add's checks in their order, nesting
// and enclosing-name clashes at depth, and trees whose parts outlive each other.
#include <gtest/gtest.h>

#include <functional>

#include "foreign_names.h"
#include "names_test_support.h"

namespace {

using namespace names_test;

// Builds small trees of physical names through the COM interfaces and checks when a name is
// accepted, refused or re-keyed. The fixture's helpers create names, give them ranges and read the
// nested collection; a refused call is checked by its code, its error text or the state left
// behind. The later tests turn on the list of enclosing names that a rename is compared with:
// reading PhysicalNames and adding to a nested collection extend it, while Remove and the end of
// the holder shrink it. NamesTest compares the count of live objects after each test, so a leaked
// tree fails its test.
const std::string kNameEmptyDetail =
    "The name of the ZelPhysicalName cannot be empty when the ZelPhysicalRangeCollection is "
    "empty. ";

// The key goes in as it is, so an empty one leaves only the spaces of the two parts between
// "failed." and "already".
std::string AlreadyExists(const std::string& prefix, const std::string& key) {
  return prefix + key +
         " already exists in the collection or it has already been owned by another collection. ";
}

class PhysicalNameTest : public NamesTest {
 protected:
  // A new physical name with the given name (left empty when "") and RCName.
  static ComPtr<IZelPhysicalName> NewName(std::u16string_view name,
                                          std::u16string_view rcName = u"rc", int ranges = 0) {
    // An empty argument skips its setter, as put_RCName refuses empty text and put_Name does so
    // without a range; the property then keeps the state of a new object.
    auto element = Create<IZelPhysicalName>(CLSID_ZelPhysicalName);
    for (int i = 0; i < ranges; ++i)
      AddRange(element.get(), std::u16string(u"R") + char16_t(u'1' + i));
    if (!name.empty()) {
      EXPECT_EQ(Write(element.get(), &IZelPhysicalName::put_Name, name), S_OK);
    }
    if (!rcName.empty()) {
      EXPECT_EQ(Write(element.get(), &IZelPhysicalName::put_RCName, rcName), S_OK);
    }
    return element;
  }
  // Returns void because the ASSERT macros need it; a failed one leaves only this helper and the
  // calling test goes on.
  static void AddRange(IZelPhysicalName* element, std::u16string_view rangeName) {
    auto range = Create<IZelPhysicalRange>(CLSID_ZelPhysicalRange);
    ASSERT_EQ(Write(range.get(), &IZelPhysicalRange::put_Name, rangeName), S_OK);
    ASSERT_EQ(RangesOf(element)->Add(range.get()), S_OK);
  }
  static ComPtr<IZelPhysicalRangeCollection> RangesOf(IZelPhysicalName* element) {
    ComPtr<IZelPhysicalRangeCollection> ranges;
    EXPECT_EQ(element->get_PhysicalRanges(ranges.put()), S_OK);
    return ranges;
  }
  // Reads PhysicalNames, as a client does each time it wants the nested names.
  static ComPtr<IZelPhysicalNameCollection> NestedOf(IZelPhysicalName* element) {
    ComPtr<IZelPhysicalNameCollection> nested;
    // Reading has an effect the rename tests rely on: the element enters the list of enclosing
    // names that its own put_Name is checked against.
    EXPECT_EQ(element->get_PhysicalNames(nested.put()), S_OK);
    return nested;
  }
  static ComPtr<IZelPhysicalName> ItemOf(IZelPhysicalNameCollection* collection,
                                         std::u16string_view key) {
    ComPtr<IZelPhysicalName> item;
    EXPECT_EQ(collection->get_Item(Index::Key(key).get(), item.put()), S_OK);
    return item;
  }
};

TEST_F(PhysicalNameTest, EmptyNameNeedsARange) {
  auto element = NewName(u"Named");
  // Without a range the empty name is refused and Named stays; after one range is added the same
  // call succeeds.
  EXPECT_EQ(Write(element.get(), &IZelPhysicalName::put_Name, u""), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakenDescription(),
            "Corvane.ZelPhysicalName.1: put_Name failed.  Invalid argument. " + kNameEmptyDetail);
  EXPECT_EQ(Read(element.get(), &IZelPhysicalName::get_Name), u"Named");

  AddRange(element.get(), u"R");
  EXPECT_EQ(Write(element.get(), &IZelPhysicalName::put_Name, u""), S_OK);
  EXPECT_EQ(Read(element.get(), &IZelPhysicalName::get_Name), u"");
}

TEST_F(PhysicalNameTest, RCNameMustNotBeEmpty) {
  auto element = NewName(u"P", u"First");
  EXPECT_EQ(element->put_RCName(nullptr), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakenDescription(),
            "Corvane.ZelPhysicalName.1: put_RCName failed.  Invalid argument.  ");
  EXPECT_EQ(Write(element.get(), &IZelPhysicalName::put_RCName, u""), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakenDescription(),
            "Corvane.ZelPhysicalName.1: put_RCName failed.  Invalid argument.  ");
  EXPECT_EQ(Read(element.get(), &IZelPhysicalName::get_RCName), u"First");
  EXPECT_EQ(Write(element.get(), &IZelPhysicalName::put_RCName, u"any text-at all"), S_OK);
  EXPECT_EQ(Read(element.get(), &IZelPhysicalName::get_RCName), u"any text-at all");
}

// Each case meets a collection that holds "Taken" and an unnamed name; the first failing step
// decides the outcome, and a failure leaves the collection as it was.
TEST_F(PhysicalNameTest, AddChecksItsStepsInOrder) {
  const std::string prefix = "Corvane.ZelPhysicalNameCollection.1: Add failed.  ";
  const std::string invalid = prefix + "Invalid argument. ";
  // Has to outlive the loop: it keeps hold of Owned, so that element is still owned elsewhere when
  // the tested collection sees it.
  auto other = Create<IZelPhysicalNameCollection>(CLSID_ZelPhysicalNameCollection);
  struct Case {
    const char* what;
    // A factory rather than an object: each case builds its element only when its turn comes,
    // after its collection has been filled.
    std::function<ComPtr<IZelPhysicalName>()> make;
    HRESULT code;
    std::string description;
  };
  // The first row has two faults, no usable name and no RCName, and reports the name: that check
  // comes first. Giving the unnamed one a range moves the failure on to RCName, and with both in
  // order the key decides.
  const Case cases[] = {
      {"unnamed without ranges and without RCName", [] { return NewName(u"", u""); },
       E_ZELCONFIG_INVALID_ARGUMENT, invalid + kNameEmptyDetail},
      {"named without RCName", [] { return NewName(u"N", u""); }, E_ZELCONFIG_INVALID_ARGUMENT,
       invalid + "The RCName property of a PhysicalName can not be empty. "},
      {"unnamed with a range but without RCName", [] { return NewName(u"", u"", 1); },
       E_ZELCONFIG_INVALID_ARGUMENT,
       invalid + "The RCName property of a PhysicalName can not be empty. "},
      {"a taken name", [] { return NewName(u"Taken"); }, E_ZELCONFIG_ALREADY_EXIST,
       AlreadyExists(prefix, "Taken")},
      {"a second unnamed one", [] { return NewName(u"", u"rc", 1); }, E_ZELCONFIG_ALREADY_EXIST,
       AlreadyExists(prefix, "")},
      {"one owned by another collection",
       [&] {
         // Its key is free in the tested collection, so the refusal can come only from its other
         // owner.
         auto owned = NewName(u"Owned");
         EXPECT_EQ(other->Add(owned.get()), S_OK);
         return owned;
       },
       E_ZELCONFIG_ALREADY_EXIST, AlreadyExists(prefix, "Owned")},
      {"a foreign object with an absent name",
       [] {
         // Only rcName is set. An absent name is refused without the detail about ranges, which
         // sets it apart from the empty name in the next case.
         ForeignPhysicalName* fields = nullptr;
         auto foreign = MakeForeign<ForeignPhysicalName, IZelPhysicalName>(&fields);
         fields->rcName = Bstr(u"rc");
         return foreign;
       },
       E_ZELCONFIG_INVALID_ARGUMENT, invalid + " "},
      {"a foreign unnamed object whose ranges cannot be read",
       [] {
         ForeignPhysicalName* fields = nullptr;
         auto foreign = MakeForeign<ForeignPhysicalName, IZelPhysicalName>(&fields);
         // Empty, not absent, so the range rule applies; ranges that cannot be read count as none.
         fields->name = Bstr(u"");
         fields->rcName = Bstr(u"rc");
         return foreign;
       },
       E_ZELCONFIG_INVALID_ARGUMENT, invalid + kNameEmptyDetail},
      {"a foreign object",
       [] {
         ForeignPhysicalName* fields = nullptr;
         auto foreign = MakeForeign<ForeignPhysicalName, IZelPhysicalName>(&fields);
         // Name and RCName are both in order here, yet an object of a foreign implementation ends
         // in the unexpected error, without an argument detail.
         fields->name = Bstr(u"Foreign");
         fields->rcName = Bstr(u"rc");
         return foreign;
       },
       E_ZELCONFIG_UNEXPECTED, prefix + "Unexpected error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto collection = Create<IZelPhysicalNameCollection>(CLSID_ZelPhysicalNameCollection);
    ASSERT_EQ(collection->Add(NewName(u"Taken").get()), S_OK);
    // Occupies the empty key, which the case with a second unnamed name runs into. The temporaries
    // are let go here; the collection keeps both elements alive.
    ASSERT_EQ(collection->Add(NewName(u"", u"rc", 1).get()), S_OK);
    auto element = c.make();
    EXPECT_EQ(collection->Add(element.get()), c.code);
    EXPECT_EQ(TakenDescription(), c.description);
    EXPECT_EQ(CountOf(collection.get()), 2);
  }
  auto collection = Create<IZelPhysicalNameCollection>(CLSID_ZelPhysicalNameCollection);
  EXPECT_EQ(collection->Add(nullptr), E_ZELCONFIG_INVALID_POINTER);
  EXPECT_EQ(TakenDescription(), prefix + "Invalid pointer. ");
  // An unnamed physical name with a range and an RCName is accepted under the empty key.
  auto unnamed = NewName(u"", u"rc", 1);
  EXPECT_EQ(collection->Add(unnamed.get()), S_OK);
  EXPECT_EQ(ItemOf(collection.get(), u"").get(), unnamed.get());
}

// A holds B, B holds D. A is held by no collection, so only the nesting rule can refuse it.
TEST_F(PhysicalNameTest, NameCannotBePlacedInsideItselfAtAnyDepth) {
  auto a = NewName(u"A");
  auto b = NewName(u"B");
  auto d = NewName(u"D");
  ASSERT_EQ(NestedOf(a.get())->Add(b.get()), S_OK);
  ASSERT_EQ(NestedOf(b.get())->Add(d.get()), S_OK);

  const std::string refused =
      AlreadyExists("Corvane.ZelPhysicalNameCollection.1: Add failed.  ", "A");
  // Tries A in its own collection, one level down in B's and two levels down in D's. The refusal
  // names A in each case, and the counts stay at 1, 1 and 0.
  for (IZelPhysicalName* holder : {a.get(), b.get(), d.get()}) {
    SCOPED_TRACE(Utf8(Read(holder, &IZelPhysicalName::get_Name)));
    auto nested = NestedOf(holder);
    const LONG before = CountOf(nested.get());
    EXPECT_EQ(nested->Add(a.get()), E_ZELCONFIG_ALREADY_EXIST);
    EXPECT_EQ(TakenDescription(), refused);
    EXPECT_EQ(CountOf(nested.get()), before);
  }
  // A name from outside the tree goes in at the bottom.
  EXPECT_EQ(NestedOf(d.get())->Add(NewName(u"E").get()), S_OK);
}

// A holds B, B holds D: a nested name never takes the name of one that encloses it.
TEST_F(PhysicalNameTest, NestedNameCannotTakeAnEnclosingName) {
  auto a = NewName(u"A");
  auto b = NewName(u"B");
  auto d = NewName(u"D");
  ASSERT_EQ(NestedOf(a.get())->Add(b.get()), S_OK);
  ASSERT_EQ(NestedOf(b.get())->Add(d.get()), S_OK);
  struct Case {
    IZelPhysicalName* element;
    std::u16string newName;
    HRESULT code;
  };
  // Renaming B meets A; renaming D meets both A and B, as the check covers more than the direct
  // holder.
  const Case cases[] = {
      {b.get(), u"A", E_ZELCONFIG_ALREADY_EXIST},
      {d.get(), u"A", E_ZELCONFIG_ALREADY_EXIST},
      {d.get(), u"B", E_ZELCONFIG_ALREADY_EXIST},
      {d.get(), u"a", S_OK},  // exact comparison
      {b.get(), u"D", S_OK},  // names below do not count
  };
  for (const Case& c : cases) {
    const std::u16string before = Read(c.element, &IZelPhysicalName::get_Name);
    SCOPED_TRACE(Utf8(before + u" -> " + c.newName));
    EXPECT_EQ(Write(c.element, &IZelPhysicalName::put_Name, c.newName), c.code);
    if (c.code == S_OK) {
      EXPECT_EQ(Read(c.element, &IZelPhysicalName::get_Name), c.newName);
      // Undone so that each case starts from A, B and D. Were D left as a, the last case would
      // give B a name no longer in use and prove nothing about names below.
      ASSERT_EQ(Write(c.element, &IZelPhysicalName::put_Name, before), S_OK);
    } else {
      EXPECT_EQ(TakenDescription(),
                AlreadyExists("Corvane.ZelPhysicalName.1: put_Name failed.  ", Utf8(c.newName)));
      EXPECT_EQ(Read(c.element, &IZelPhysicalName::get_Name), before);
    }
  }
}

TEST_F(PhysicalNameTest, UnnamedEnclosingNameKeepsNestedNamesFromBeingUnnamed) {
  // Both have a range, so the empty-name rule lets an empty name through; what refuses B is the
  // empty name of A that encloses it.
  auto a = NewName(u"", u"rc", 1);
  auto b = NewName(u"B", u"rc", 1);
  ASSERT_EQ(NestedOf(a.get())->Add(b.get()), S_OK);
  EXPECT_EQ(Write(b.get(), &IZelPhysicalName::put_Name, u""), E_ZELCONFIG_ALREADY_EXIST);
  EXPECT_EQ(TakenDescription(), AlreadyExists("Corvane.ZelPhysicalName.1: put_Name failed.  ", ""));
  EXPECT_EQ(Read(b.get(), &IZelPhysicalName::get_Name), u"B");

  // Once the enclosing name has a name, the nested one may be unnamed.
  ASSERT_EQ(Write(a.get(), &IZelPhysicalName::put_Name, u"A"), S_OK);
  EXPECT_EQ(Write(b.get(), &IZelPhysicalName::put_Name, u""), S_OK);
}

TEST_F(PhysicalNameTest, OwnNameCountsAsEnclosingOnceNestedNamesWereRead) {
  auto p = NewName(u"P");
  // Putting the same name is accepted as long as PhysicalNames has not been read.
  EXPECT_EQ(Write(p.get(), &IZelPhysicalName::put_Name, u"P"), S_OK);
  for (int read = 0; read < 2; ++read) {  // repeated reads change nothing
    NestedOf(p.get());
    EXPECT_EQ(Write(p.get(), &IZelPhysicalName::put_Name, u"P"), E_ZELCONFIG_ALREADY_EXIST);
    EXPECT_EQ(TakenDescription(),
              AlreadyExists("Corvane.ZelPhysicalName.1: put_Name failed.  ", "P"));
  }
  EXPECT_EQ(Write(p.get(), &IZelPhysicalName::put_Name, u"Q"), S_OK);
  // The list holds the object, not its old name.
  EXPECT_EQ(Write(p.get(), &IZelPhysicalName::put_Name, u"Q"), E_ZELCONFIG_ALREADY_EXIST);
  EXPECT_EQ(Write(p.get(), &IZelPhysicalName::put_Name, u"P"), S_OK);
  testing_support::TakeErrorRecord();
}

TEST_F(PhysicalNameTest, RemoveEmptiesTheEnclosingList) {
  auto a = NewName(u"A");
  auto b = NewName(u"B");
  ASSERT_EQ(NestedOf(a.get())->Add(b.get()), S_OK);
  // Reading B's nested names also enters B in its own list, so that list now holds A and B, and
  // Remove can be seen to clear both.
  ASSERT_EQ(NestedOf(b.get())->Add(NewName(u"D").get()), S_OK);
  EXPECT_EQ(Write(b.get(), &IZelPhysicalName::put_Name, u"A"), E_ZELCONFIG_ALREADY_EXIST);

  ASSERT_EQ(NestedOf(a.get())->Remove(Index::Key(u"B").get()), S_OK);
  EXPECT_EQ(Write(b.get(), &IZelPhysicalName::put_Name, u"A"), S_OK);
  // Its own name is gone from the list too: a re-read of PhysicalNames enters it again.
  EXPECT_EQ(Write(b.get(), &IZelPhysicalName::put_Name, u"A"), S_OK);
  NestedOf(b.get());
  EXPECT_EQ(Write(b.get(), &IZelPhysicalName::put_Name, u"A"), E_ZELCONFIG_ALREADY_EXIST);
  testing_support::TakeErrorRecord();
}

TEST_F(PhysicalNameTest, NamingAnUnnamedNameRekeysIt) {
  auto collection = Create<IZelPhysicalNameCollection>(CLSID_ZelPhysicalNameCollection);
  auto unnamed = NewName(u"", u"rc", 1);
  ASSERT_EQ(collection->Add(unnamed.get()), S_OK);
  ASSERT_EQ(Write(unnamed.get(), &IZelPhysicalName::put_Name, u"Z"), S_OK);
  EXPECT_EQ(ItemOf(collection.get(), u"Z").get(), unnamed.get());
  ComPtr<IZelPhysicalName> none;
  EXPECT_EQ(collection->get_Item(Index::Key(u"").get(), none.put()), E_ZELCONFIG_NOT_EXIST);
  testing_support::TakeErrorRecord();
}

// The nested collection and the names in it may outlive the name that held them; what they knew
// of it must not be reached afterwards (run under the address sanitizer).
TEST_F(PhysicalNameTest, NestedCollectionOutlivesItsName) {
  auto a = NewName(u"A");
  auto nested = NestedOf(a.get());
  auto b = NewName(u"B");
  ASSERT_EQ(nested->Add(b.get()), S_OK);
  auto d = NewName(u"D");
  ASSERT_EQ(NestedOf(b.get())->Add(d.get()), S_OK);
  // Drops the test's only pointer to A while its collection, B and D live on. The rename checks
  // below would reach the dead A if B or D still listed it.
  a.reset();

  EXPECT_EQ(Write(b.get(), &IZelPhysicalName::put_Name, u"A"), S_OK);  // nothing encloses it now
  EXPECT_EQ(ItemOf(nested.get(), u"A").get(), b.get());
  EXPECT_EQ(Write(d.get(), &IZelPhysicalName::put_Name, u"B"), S_OK);
  EXPECT_EQ(Write(d.get(), &IZelPhysicalName::put_Name, u"A"),
            E_ZELCONFIG_ALREADY_EXIST);  // B, now "A", encloses it
  testing_support::TakeErrorRecord();
  EXPECT_EQ(nested->Add(NewName(u"C").get()), S_OK);
  EXPECT_EQ(CountOf(nested.get()), 2);
}

TEST_F(PhysicalNameTest, NestedNameOutlivesTheWholeTree) {
  ComPtr<IZelPhysicalName> d = NewName(u"D");
  {
    auto a = NewName(u"A");
    // b is released before a at the end of the block, but A's collection still holds B until A
    // itself goes.
    auto b = NewName(u"B");
    ASSERT_EQ(NestedOf(a.get())->Add(b.get()), S_OK);
    ASSERT_EQ(NestedOf(b.get())->Add(d.get()), S_OK);
    // Enters D in its own list as well, so the list has entries for A, B and D when the tree goes.
    NestedOf(d.get());
  }
  // D is free again: it may take any name and go into another collection.
  EXPECT_EQ(Write(d.get(), &IZelPhysicalName::put_Name, u"A"), S_OK);
  auto collection = Create<IZelPhysicalNameCollection>(CLSID_ZelPhysicalNameCollection);
  // Accepted only because D has no owner left: the collection of B that held it ended with the
  // tree.
  EXPECT_EQ(collection->Add(d.get()), S_OK);
  EXPECT_EQ(Write(d.get(), &IZelPhysicalName::put_Name, u"B"), S_OK);
  EXPECT_EQ(ItemOf(collection.get(), u"B").get(), d.get());
}

}  // namespace
