// A structure never ends up inside itself, at any depth, however the tree was built: top-down,
// from the inside out, with nested collections held from before, or after a Remove emptied the
// structure's enclosing list.
#include <gtest/gtest.h>

#include <string>

#include "entries/data_component_test_support.h"

namespace entries_testing {
namespace {

class ContainmentTest : public DataComponentTest {
 protected:
  // Add of structure (named name) into target is refused as "already exists" and changes nothing.
  void ExpectRefused(IZelDataComponentCollection* target, IZelDataComponent* structure,
                     const char16_t* name) {
    const LONG before = CountOf(target);
    EXPECT_EQ(target->Add(structure), E_ZELCONFIG_ALREADY_EXIST);
    ExpectRecord(kCollectionSource, Failed(kCollectionSource, u"Add", name + kAlreadyExistsText));
    EXPECT_EQ(CountOf(target), before);
    EXPECT_EQ(PartOf(structure)->OwnerCount(), 0u);
  }
  // Adds structure to a collection of its own and removes it again: its enclosing list is empty.
  void AddAndRemove(IZelDataComponent* structure, const char16_t* name) {
    auto collection = NewCollection(3);
    ASSERT_EQ(collection->Add(structure), S_OK);
    ASSERT_EQ(collection->Remove(Index(name)), S_OK);
    ASSERT_TRUE(PartOf(structure)->EnclosingStructureList().empty());
  }
};

TEST_F(ContainmentTest, AStructureCannotHoldItself) {
  auto s = NewStructure(u"S", u"s1");
  ExpectRefused(MembersOf(s.get()).get(), s.get(), u"S");
}

TEST_F(ContainmentTest, AStructureCannotEnterAStructureInsideIt) {
  auto s = NewStructure(u"S", u"s1");
  auto t = NewStructure(u"T", u"t1");
  ASSERT_EQ(MembersOf(s.get())->Add(t.get()), S_OK);
  ExpectRefused(MembersOf(t.get()).get(), s.get(), u"S");
}

// Built from the inside out, as the reader builds a tree: the lists of the inner collections
// were copied before the outer structures existed around them.
TEST_F(ContainmentTest, ATreeBuiltFromTheInsideOutIsCoveredAtDepthThree) {
  auto u = NewStructure(u"U", u"u1");
  auto t = NewStructure(u"T", u"t1");
  auto s = NewStructure(u"S", u"s1");
  ASSERT_EQ(MembersOf(t.get())->Add(u.get()), S_OK);
  ASSERT_EQ(MembersOf(s.get())->Add(t.get()), S_OK);
  ExpectRefused(MembersOf(u.get()).get(), s.get(), u"S");
}

// S gets a member, joins a collection C and leaves it (its list is emptied, its own entry
// included), and is then added into a structure T nested inside S.
TEST_F(ContainmentTest, AStructureRemovedFromACollectionCannotEnterItsOwnMember) {
  auto s = NewStructure(u"S", u"s1");
  auto t = NewStructure(u"T", u"t1");
  auto heldMembersOfT = MembersOf(t.get());  // taken before T went into S
  ASSERT_EQ(MembersOf(s.get())->Add(t.get()), S_OK);
  AddAndRemove(s.get(), u"S");

  ExpectRefused(heldMembersOfT.get(), s.get(), u"S");
  ExpectRefused(MembersOf(t.get()).get(), s.get(), u"S");
}

TEST_F(ContainmentTest, AStructureRemovedFromACollectionCannotEnterADepthThreeMember) {
  auto s = NewStructure(u"S", u"s1");
  auto t = NewStructure(u"T", u"t1");
  auto u = NewStructure(u"U", u"u1");
  auto heldMembersOfU = MembersOf(u.get());
  ASSERT_EQ(MembersOf(t.get())->Add(u.get()), S_OK);
  ASSERT_EQ(MembersOf(s.get())->Add(t.get()), S_OK);
  AddAndRemove(s.get(), u"S");

  ExpectRefused(heldMembersOfU.get(), s.get(), u"S");
  ExpectRefused(MembersOf(u.get()).get(), s.get(), u"S");
}

// The members filled in without DataComponents ever being read, as a reader may: the enclosing
// lists are all empty, and still no structure goes inside itself.
TEST_F(ContainmentTest, NestedCollectionsNeverReadAreCoveredToo) {
  auto s = NewComponent(CLSID_ZelStructure, u"S");
  auto t = NewComponent(CLSID_ZelStructure, u"T");
  auto nested = [](IZelDataComponent* structure) {
    return cvplat::FacetOf<corvane::ZelStructure>(structure)->NestedCollection();
  };
  ASSERT_EQ(nested(t.get())->Add(NewComponent(CLSID_ZelString, u"t1").get()), S_OK);
  ASSERT_EQ(nested(s.get())->Add(t.get()), S_OK);
  EXPECT_EQ(nested(t.get())->Add(s.get()), E_ZELCONFIG_ALREADY_EXIST);
  testing_support::TakeErrorRecord();
  EXPECT_EQ(nested(s.get())->Add(s.get()), E_ZELCONFIG_ALREADY_EXIST);
  testing_support::TakeErrorRecord();
}

TEST_F(ContainmentTest, AStructureMayEnterAnUnrelatedOneAfterLeavingATree) {
  auto s = NewStructure(u"S", u"s1");
  auto t = NewStructure(u"T", u"t1");
  auto other = NewStructure(u"Other", u"o1");
  ASSERT_EQ(MembersOf(s.get())->Add(t.get()), S_OK);
  ASSERT_EQ(MembersOf(s.get())->Remove(Index(u"T")), S_OK);
  EXPECT_EQ(MembersOf(other.get())->Add(t.get()), S_OK);
  EXPECT_EQ(MembersOf(t.get())->Add(NewStructure(u"V", u"v1").get()), S_OK);
}

}  // namespace
}  // namespace entries_testing
