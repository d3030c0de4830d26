// The collection template: key order, Item and Remove index rules, the common Add steps,
// re-keying (also across two collections), enumeration and reference counts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "collections/test_items.h"
#include "support/error_record.h"

namespace {

using cvplat::Bstr;
using cvplat::ComPtr;
using testing_support::TakeErrorRecord;
using testing_support::TestItem;
using testing_support::TestItems;

// The test collection reports its errors under this source name, and the expected descriptions
// below are appended to it.
const std::u16string kPrefix = u"Corvane.ZelHardwareAssetCollection.1: ";

// A string index that frees itself; converts to the VARIANT the collection takes by value.
class Text {
 public:
  explicit Text(const char16_t* text) {
    VariantInit(&v_);
    v_.vt = VT_BSTR;
    v_.bstrVal = SysAllocString(text);
  }
  ~Text() { VariantClear(&v_); }
  // A copy would hold the same BSTR, and both destructors would free it.
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  // The VARIANT returned shares the string and must not be cleared by whoever receives it. A
  // temporary such as Text(u"c") lives until the end of the full expression, which covers the call
  // it is passed to.
  operator VARIANT() const { return v_; }  // NOLINT: borrowed for the call

 private:
  VARIANT v_;
};
// A double lets a test pass a fractional position such as 2.5. The VARIANT owns nothing, so it
// needs no clearing.
VARIANT Number(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}

class CollectionTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable has to be set before the reload, which is what makes the collation take it up.
    setenv("LC_ALL", "C", 1);  // root collation: a < A < b
    cvplat::ReloadCollationLocale();
    TakeErrorRecord();
    // Counted before the collection exists, so that TearDown can demand the same number once it is
    // released. An object leaked by a test shows up there.
    baseline_ = cvplat::LiveObjectCount();
    ASSERT_EQ(cvplat::CreateObject<TestItems>(nullptr, IID_ITestItems, items_.put_void()), S_OK);
  }
  void TearDown() override {
    // The collection and any error record left over are let go before the count is compared. The
    // test's own pointers are locals and are gone by now.
    items_.reset();
    TakeErrorRecord();
    EXPECT_EQ(cvplat::LiveObjectCount(), baseline_);
  }

  // A null name leaves the item unnamed, which Add must refuse.
  ComPtr<ITestItem> NewItem(const char16_t* name) {
    ComPtr<ITestItem> item;
    EXPECT_EQ(cvplat::CreateObject<TestItem>(nullptr, IID_ITestItem, item.put_void()), S_OK);
    if (name) {
      Bstr value(name);
      EXPECT_EQ(item->put_Name(value.get()), S_OK);
    }
    return item;
  }
  // Callers may drop the returned pointer, since the collection keeps the element alive. A null
  // `to` means the fixture's collection.
  ComPtr<ITestItem> AddNew(const char16_t* name, ITestItems* to = nullptr) {
    ComPtr<ITestItem> item = NewItem(name);
    EXPECT_EQ((to ? to : items_.get())->Add(item.get()), S_OK);
    return item;
  }
  // The name is read from the element found, so a match shows that both the key and the element's
  // own name are right. A failed lookup leaves an error record, so take the record under test
  // before calling this.
  std::u16string NameAt(VARIANT index, ITestItems* in = nullptr) {
    ComPtr<ITestItem> item;
    if (FAILED((in ? in : items_.get())->get_Item(index, item.put()))) return u"<none>";
    Bstr name;
    item->get_Name(name.put());
    return std::u16string(name.view());
  }
  LONG Count() {
    // A failed call leaves -1, which cannot be mistaken for an empty collection.
    LONG count = -1;
    items_->get_Count(&count);
    return count;
  }

  ComPtr<ITestItems> items_;
  long baseline_ = 0;
};

TEST_F(CollectionTemplateTest, PositionsAndEnumerationFollowCollationOrder) {
  // The names go in out of order. They sort as text, so "10" comes before "9", and lower case
  // comes before upper within a letter but not across letters: a, A, b, B.
  for (const char16_t* name : {u"b", u"A", u"a", u"B", u"10", u"9"}) AddNew(name);
  const std::u16string expected[] = {u"10", u"9", u"a", u"A", u"b", u"B"};
  for (LONG i = 1; i <= 6; ++i) EXPECT_EQ(NameAt(Number(i)), expected[i - 1]) << i;

  ComPtr<IUnknown> unknown;
  ASSERT_EQ(items_->get__NewEnum(unknown.put()), S_OK);
  ComPtr<IEnumVARIANT> enumerator = unknown.As<IEnumVARIANT>();
  ASSERT_TRUE(enumerator);
  std::vector<std::u16string> seen;
  VARIANT v;
  while (enumerator->Next(1, &v, nullptr) == S_OK) {
    ComPtr<ITestItem> item;
    ASSERT_EQ(v.vt, VT_UNKNOWN);
    // The item gets a reference of its own here, so clearing the VARIANT below gives up only the
    // enumerator's.
    v.punkVal->QueryInterface(IID_ITestItem, item.put_void());
    Bstr name;
    item->get_Name(name.put());
    seen.emplace_back(name.view());
    VariantClear(&v);
  }
  EXPECT_EQ(seen, std::vector<std::u16string>(std::begin(expected), std::end(expected)));
}

TEST_F(CollectionTemplateTest, ItemIndexRules) {
  AddNew(u"DMM");
  AddNew(u"Scope");
  struct Case {
    const char* label;
    VARIANT index;
    const char16_t* found;        // name found, or null for a failure
    const char16_t* description;  // after the source prefix
  };
  VARIANT byRefText;
  VariantInit(&byRefText);
  byRefText.vt = VT_BSTR;
  byRefText.bstrVal = SysAllocString(u"2");
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_BSTR | VT_BYREF;
  // This points into byRefText, which must keep its string until the last case has run. Only
  // byRefText is cleared afterwards, as byRef owns nothing.
  byRef.pbstrVal = &byRefText.bstrVal;
  VARIANT boolean;
  VariantInit(&boolean);
  boolean.vt = VT_BOOL;
  boolean.boolVal = VARIANT_TRUE;
  VARIANT empty;
  VariantInit(&empty);
  const Text dmmUpper(u"DMM");
  const Text dmmLower(u"dmm");
  // With two elements, 2.5 tells the rounding rules apart: to even it is position 2, "Scope",
  // while rounding up would give 3, which does not exist. The text "2" passed by reference is
  // converted to position 2 and not looked up as a key.
  Case cases[] = {
      {"key", dmmUpper, u"DMM", nullptr},
      {"key is case-sensitive", dmmLower, nullptr, u"get_Item failed.  dmm does not exist in the collection. "},
      {"position 1", Number(1), u"DMM", nullptr},
      {"2.5 rounds to even", Number(2.5), u"Scope", nullptr},
      {"position 0", Number(0), nullptr, u"get_Item failed.  0 does not exist in the collection. "},
      {"position Count+1", Number(3), nullptr, u"get_Item failed.  3 does not exist in the collection. "},
      {"true is -1", boolean, nullptr, u"get_Item failed.  -1 does not exist in the collection. "},
      {"failed conversion is 0", empty, nullptr, u"get_Item failed.  0 does not exist in the collection. "},
      {"string by reference is a number", byRef, u"Scope", nullptr},
  };
  for (Case& c : cases) {
    ComPtr<ITestItem> item;
    const HRESULT hr = items_->get_Item(c.index, item.put());
    if (c.found) {
      EXPECT_EQ(hr, S_OK) << c.label;
      EXPECT_EQ(NameAt(c.index), c.found) << c.label;
    } else {
      EXPECT_EQ(hr, E_ZELCONFIG_NOT_EXIST) << c.label;
      EXPECT_FALSE(item) << c.label;
      EXPECT_EQ(TakeErrorRecord().description, kPrefix + c.description) << c.label;
    }
  }
  VariantClear(&byRefText);
  ComPtr<ITestItem> ignored;
  EXPECT_EQ(items_->get_Item(Number(1), nullptr), E_ZELCONFIG_INVALID_POINTER);
  EXPECT_EQ(TakeErrorRecord().description, kPrefix + u"get_Item failed.  Invalid pointer. ");
}

TEST_F(CollectionTemplateTest, RemoveIndexRules) {
  AddNew(u"a");
  AddNew(u"b");
  // A position out of range is an invalid argument for Remove, whereas get_Item reports the same
  // position as not existing. A key that is not there gets the same status from both.
  EXPECT_EQ(items_->Remove(Number(0)), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakeErrorRecord().description, kPrefix + u"Remove failed.  Invalid argument.  ");
  EXPECT_EQ(items_->Remove(Number(3)), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(items_->Remove(Text(u"c")), E_ZELCONFIG_NOT_EXIST);
  EXPECT_EQ(TakeErrorRecord().description, kPrefix + u"Remove failed.  c does not exist in the collection. ");
  EXPECT_EQ(Count(), 2);
  // Position 2 is "b", so "a" must still be found at position 1.
  EXPECT_EQ(items_->Remove(Number(2)), S_OK);
  EXPECT_EQ(NameAt(Number(1)), u"a");
  EXPECT_EQ(items_->Remove(Text(u"a")), S_OK);
  EXPECT_EQ(Count(), 0);
}

TEST_F(CollectionTemplateTest, AddCommonChecksLeaveTheCollectionUnchanged) {
  ComPtr<ITestItem> a = AddNew(u"a");
  EXPECT_EQ(items_->Add(nullptr), E_ZELCONFIG_INVALID_POINTER);
  EXPECT_EQ(TakeErrorRecord().description, kPrefix + u"Add failed.  Invalid pointer. ");

  // The element has no name and so no key to be filed under.
  ComPtr<ITestItem> unnamed = NewItem(nullptr);
  EXPECT_EQ(items_->Add(unnamed.get()), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakeErrorRecord().description,
            kPrefix + u"Add failed.  Invalid argument. The name of the element cannot be empty. ");

  EXPECT_EQ(items_->Add(a.get()), E_ZELCONFIG_ALREADY_EXIST);
  EXPECT_EQ(TakeErrorRecord().description,
            kPrefix + u"Add failed.  a already exists in the collection or it has already been owned "
                      u"by another collection. ");

  // An element held by another collection is refused, whatever its key here.
  ComPtr<ITestItems> other;
  ASSERT_EQ(cvplat::CreateObject<TestItems>(nullptr, IID_ITestItems, other.put_void()), S_OK);
  // The key "z" is free in items_, so only the other owner can be the reason for the refusal.
  ComPtr<ITestItem> owned = AddNew(u"z", other.get());
  EXPECT_EQ(items_->Add(owned.get()), E_ZELCONFIG_ALREADY_EXIST);
  EXPECT_EQ(Count(), 1);
}

TEST_F(CollectionTemplateTest, RenameReKeysOrIsRefusedAndRestored) {
  ComPtr<ITestItem> a = AddNew(u"a");
  AddNew(u"b");
  Bstr taken(u"b");
  // The refused name must be undone in the element and in the collection: the checks below look
  // "a" up by key and by position, and read the name back from the element.
  EXPECT_EQ(a->put_Name(taken.get()), E_ZELCONFIG_ALREADY_EXIST);
  EXPECT_EQ(TakeErrorRecord().description,
            u"Corvane.ZelHardwareAsset.1: put_Name failed.  b already exists in the collection or it "
            u"has already been owned by another collection. ");
  EXPECT_EQ(NameAt(Text(u"a")), u"a");
  EXPECT_EQ(NameAt(Number(1)), u"a");

  Bstr upper(u"A");  // differs only in case: a different key
  EXPECT_EQ(a->put_Name(upper.get()), S_OK);
  EXPECT_EQ(NameAt(Text(u"A")), u"A");
  EXPECT_EQ(NameAt(Text(u"a")), u"<none>");
}

TEST_F(CollectionTemplateTest, FailedRenameLeavesEveryOwnerWithTheRestoredKey) {
  ComPtr<ITestItems> second;
  ASSERT_EQ(cvplat::CreateObject<TestItems>(nullptr, IID_ITestItems, second.put_void()), S_OK);
  ComPtr<ITestItem> shared = AddNew(u"x");
  // Add refuses an element that already has an owner, so InsertShared is used to put one element
  // into two collections.
  cvplat::FacetOf<TestItems>(second.get())->InsertShared(shared.get());
  AddNew(u"y", second.get());  // only the second collection refuses "y"

  Bstr y(u"y");
  // The first collection has no "y" and could take the new key, while the second cannot. The
  // rename has to fail as a whole, with "x" valid in both and no "y" left in the first.
  EXPECT_EQ(shared->put_Name(y.get()), E_ZELCONFIG_ALREADY_EXIST);
  EXPECT_EQ(NameAt(Text(u"x")), u"x");
  EXPECT_EQ(NameAt(Text(u"x"), second.get()), u"x");
  EXPECT_EQ(NameAt(Text(u"y")), u"<none>");

  Bstr z(u"z");
  EXPECT_EQ(shared->put_Name(z.get()), S_OK);
  EXPECT_EQ(NameAt(Text(u"z")), u"z");
  EXPECT_EQ(NameAt(Text(u"z"), second.get()), u"z");
  // The second collection must find the element under its new key in order to remove it. The first
  // still holds it.
  EXPECT_EQ(second->Remove(Text(u"z")), S_OK);
}

TEST_F(CollectionTemplateTest, EnumeratorSurvivesChangesAndClones) {
  AddNew(u"a");
  AddNew(u"b");
  AddNew(u"c");
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(items_->get__NewEnum(unknown.put()), S_OK);
  ComPtr<IEnumVARIANT> enumerator = unknown.As<IEnumVARIANT>();
  // Moves past "a", leaving "b" and "c" for the walk.
  EXPECT_EQ(enumerator->Skip(1), S_OK);
  while (Count() > 0) items_->Remove(Number(1));  // the collection empties under the walk

  ComPtr<IEnumVARIANT> clone;
  // Cloned before the enumerator moves on, so that the two can be checked independently.
  ASSERT_EQ(enumerator->Clone(clone.put()), S_OK);
  VARIANT out[3];
  ULONG fetched = 0;
  // Three are asked for and two are left, so the call delivers both and answers S_FALSE. They come
  // although the collection is empty by now: the enumerator holds its own references.
  EXPECT_EQ(enumerator->Next(3, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  // Each VARIANT fetched carries a reference. One left uncleared would upset the object count in
  // TearDown.
  for (ULONG i = 0; i < fetched; ++i) VariantClear(&out[i]);
  EXPECT_EQ(clone->Skip(5), S_FALSE);
  // Reset goes back to the start of what was captured, not to the present collection, so all three
  // elements come again.
  EXPECT_EQ(clone->Reset(), S_OK);
  EXPECT_EQ(clone->Next(3, out, &fetched), S_OK);
  for (ULONG i = 0; i < fetched; ++i) VariantClear(&out[i]);
}

TEST_F(CollectionTemplateTest, CountAndNewEnumWithoutLocationSetNoRecord) {
  // These two answer a null location with plain E_POINTER and no error record, unlike get_Item,
  // which returns E_ZELCONFIG_INVALID_POINTER and describes it. SetUp has taken any earlier
  // record, so one found here would come from these calls.
  EXPECT_EQ(items_->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(items_->get__NewEnum(nullptr), E_POINTER);
  EXPECT_FALSE(TakeErrorRecord().present);
}

TEST_F(CollectionTemplateTest, RemovedElementCanBeAddedAgainAndLivesOnWithItsClient) {
  ComPtr<ITestItem> a = AddNew(u"a");
  EXPECT_EQ(items_->Remove(Number(1)), S_OK);
  // Add refuses an element that still has an owner, so Remove must also take the collection off
  // the element's list of owners. The client's pointer keeps the element alive in between.
  EXPECT_EQ(cvplat::FacetOf<TestItem>(a.get())->OwnerCount(), 0u);
  EXPECT_EQ(items_->Add(a.get()), S_OK);
}

}  // namespace
