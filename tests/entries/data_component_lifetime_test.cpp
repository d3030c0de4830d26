// Lifetimes: trees of structures and API references hold no counted cycle, and collections,
// members and enclosing lists that outlive their structure never reach it (run under ASan).
#include <gtest/gtest.h>

#include "entries/data_component_test_support.h"

namespace entries_testing {
namespace {

class LifetimeTest : public DataComponentTest {
 protected:
  long Live() {
    testing_support::TakeErrorRecord();  // a record is an object of the templates too
    return cvplat::LiveObjectCount();
  }
};

TEST_F(LifetimeTest, ReleasedTreesLeaveNoObjectBehind) {
  auto api = StoredApi();
  const long before = Live();
  {
    auto outer = NewStructure(u"Outer", u"o1");
    auto middle = NewStructure(u"Middle", u"m1");
    auto inner = NewStructure(u"Inner", u"i1");
    ASSERT_EQ(MembersOf(inner.get())->Add(NewReference(u"ri", api.get()).get()), S_OK);
    ASSERT_EQ(MembersOf(middle.get())->Add(inner.get()), S_OK);
    ASSERT_EQ(MembersOf(outer.get())->Add(middle.get()), S_OK);
    ASSERT_EQ(MembersOf(outer.get())->Add(NewReference(u"ro", api.get()).get()), S_OK);
    auto components = StoreCollection(3);
    ASSERT_EQ(components->Add(outer.get()), S_OK);
    // A refused self-containment and a removal on the way leave nothing behind either.
    EXPECT_EQ(MembersOf(inner.get())->Add(outer.get()), E_ZELCONFIG_ALREADY_EXIST);
    ASSERT_EQ(components->Remove(Index(u"Outer")), S_OK);
  }
  EXPECT_EQ(Live(), before);
  EXPECT_EQ(cvplat::FacetOf<corvane::ZelPublishedAPI>(api.get())->ReferrerCount(), 1u);
}

TEST_F(LifetimeTest, ANestedCollectionOutlivesItsStructure) {
  auto structure = NewStructure(u"S", u"only");
  auto members = MembersOf(structure.get());
  ComPtr<IZelDataComponent> only;
  ASSERT_EQ(members->get_Item(Index(u"only"), only.put()), S_OK);
  structure.reset();

  // The member's list still has its entry for S, which now reads as absent.
  EXPECT_EQ(only->put_Name(Bstr(u"S").get()), S_OK);
  auto newcomer = NewStructure(u"New", u"n1");
  EXPECT_EQ(members->Add(newcomer.get()), S_OK);
  EXPECT_EQ(MembersOf(newcomer.get())->Add(NewComponent(CLSID_ZelString, u"S").get()), S_OK);
  EXPECT_EQ(members->Remove(Index(u"S")), S_OK);
}

TEST_F(LifetimeTest, MembersOutliveTheirStructureAndItsCollection) {
  auto structure = NewStructure(u"S", u"first");
  auto member = NewStructure(u"Member", u"m1");
  ASSERT_EQ(MembersOf(structure.get())->Add(member.get()), S_OK);
  auto grandchildren = MembersOf(member.get());  // its list names S too
  structure.reset();

  EXPECT_EQ(PartOf(member.get())->OwnerCount(), 0u);
  EXPECT_TRUE(PartOf(member.get())->EnclosingStructureList().empty());
  EXPECT_EQ(grandchildren->Add(NewComponent(CLSID_ZelInteger, u"S").get()), S_OK);
  EXPECT_EQ(member->put_Name(Bstr(u"S").get()), S_OK);
  EXPECT_EQ(NewCollection(2)->Add(member.get()), S_OK);
}

// A structure removed from a tree keeps its old enclosing structures in its nested collection's
// list (such lists only grow); when those go, the entries read as absent.
TEST_F(LifetimeTest, StaleEntriesOfARemovedStructureExpire) {
  auto outer = NewStructure(u"Outer", u"o1");
  auto inner = NewStructure(u"Inner", u"i1");
  ASSERT_EQ(MembersOf(outer.get())->Add(inner.get()), S_OK);
  auto innerMembers = MembersOf(inner.get());
  ComPtr<IZelDataComponent> deep;
  ASSERT_EQ(innerMembers->get_Item(Index(u"i1"), deep.put()), S_OK);
  ASSERT_EQ(MembersOf(outer.get())->Remove(Index(u"Inner")), S_OK);
  outer.reset();

  EXPECT_EQ(deep->put_Name(Bstr(u"Outer").get()), S_OK);
  EXPECT_EQ(innerMembers->Add(NewStructure(u"Outer2", u"x").get()), S_OK);
  EXPECT_EQ(MembersOf(inner.get())->Add(NewComponent(CLSID_ZelReal, u"Gone").get()), S_OK);
}

}  // namespace
}  // namespace entries_testing
