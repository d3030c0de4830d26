// Name and Description of the entries keyed by their name (hardware assets, logical names): the
// rename protocol alone and inside the store's collection, and the removal positions.
#include <gtest/gtest.h>

#include <string>

#include "entries/component_test_support.h"

namespace entries_testing {
namespace {

// Runs one set of tests against two kinds of entry, hardware assets and logical names, whose
// collections use the name as key. A kind struct supplies the interfaces, the class id, the
// expected error source and the store getter; the typed fixture NamedEntryTest turns these into
// helpers that create, name and look up elements. A test changes a property or removes an entry,
// then compares the result code, the error record and the name or key that is left.
struct HardwareAssetKind {
  using Element = IZelHardwareAsset;
  using Collection = IZelHardwareAssetCollection;
  static constexpr const CLSID& kClass = CLSID_ZelHardwareAsset;
  // Expected as the source of an element's error record; the removal test also derives the
  // collection's source from it by cutting the last two characters.
  static constexpr const char16_t* kSource = u"Corvane.ZelHardwareAsset.1";
  static HRESULT Global(IZelConfigStore* store, Collection** out) {
    return store->get_HardwareAssets(out);
  }
};

struct LogicalNameKind {
  using Element = IZelLogicalName;
  using Collection = IZelLogicalNameCollection;
  static constexpr const CLSID& kClass = CLSID_ZelLogicalName;
  static constexpr const char16_t* kSource = u"Corvane.ZelLogicalName.1";
  static HRESULT Global(IZelConfigStore* store, Collection** out) {
    return store->get_LogicalNames(out);
  }
};

template <class Kind>
class NamedEntryTest : public StoreTest {
 protected:
  using Element = typename Kind::Element;
  using Collection = typename Kind::Collection;

  // With a null name put_Name is not called, so the element stays never named, the state the
  // first-naming case starts from.
  ComPtr<Element> New(const char16_t* name) {
    auto element = Create<Element>(Kind::kClass);
    if (element && name) {
      EXPECT_EQ(element->put_Name(Bstr(name).get()), S_OK);
    }
    return element;
  }
  ComPtr<Collection> Global() {
    ComPtr<Collection> collection;
    EXPECT_EQ(Kind::Global(store_.get(), collection.put()), S_OK);
    return collection;
  }
  static std::u16string NameOf(Element* element) { return Read(element, &Element::get_Name); }
  // The name of the element the collection finds under key, or "<none>".
  static std::u16string Found(Collection* collection, const char16_t* key) {
    ComPtr<Element> element;
    const HRESULT hr = collection->get_Item(Index(key), element.put());
    testing_support::TakeErrorRecord();
    return SUCCEEDED(hr) ? NameOf(element.get()) : u"<none>";
  }
  static std::u16string Source() { return Kind::kSource; }
};

using Kinds = ::testing::Types<HardwareAssetKind, LogicalNameKind>;
// Each TYPED_TEST below is compiled and run once per kind. The fixture is then a dependent base,
// so its members need this-> or TestFixture:: in the test bodies.
TYPED_TEST_SUITE(NamedEntryTest, Kinds);

TYPED_TEST(NamedEntryTest, AbsentOrEmptyNameFailsAndKeepsTheName) {
  auto element = this->New(u"A");
  for (const Bstr& value : {Bstr(), Bstr(u"")}) {
    EXPECT_EQ(element->put_Name(value.get()), E_ZELCONFIG_INVALID_ARGUMENT);
    ExpectRecord(this->Source(), this->Source() + u": put_Name failed.  Invalid argument.  ");
    EXPECT_EQ(this->NameOf(element.get()), u"A");
  }
}

// Which changes of the name are passed to the owners: an owner that refuses makes it visible.
TYPED_TEST(NamedEntryTest, OnlyARealChangeOfASetNameAsksTheOwners) {
  struct Case {
    const char16_t* initial;  // null: never named
    const char16_t* next;
    int requests;
    HRESULT result;
    const char16_t* after;
  };
  // The added owner refuses each request, so S_OK with 0 requests means the setter never asked.
  // From A to a it is asked once, the refusal becomes the result and the name still reads A.
  const Case cases[] = {
      {nullptr, u"A", 0, S_OK, u"A"},                   // first naming
      {u"A", u"A", 0, S_OK, u"A"},                      // the same name again
      {u"A", u"a", 1, E_ZELCONFIG_ALREADY_EXIST, u"A"},  // case only: a different name
      {u"A", u"B", 1, E_ZELCONFIG_ALREADY_EXIST, u"A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Bstr(c.next).utf8());
    auto element = this->New(c.initial);
    RefusingOwner owner;
    auto* part = cvplat::FacetOf<corvane::ZelCollElement>(element.get());
    ASSERT_NE(part, nullptr);
    part->AddOwner(&owner);
    EXPECT_EQ(element->put_Name(Bstr(c.next).get()), c.result);
    // owner is declared after element and so destroyed first; it has to leave the element's owners
    // before that.
    part->RemoveOwner(&owner);
    EXPECT_EQ(owner.requests, c.requests);
    EXPECT_EQ(this->NameOf(element.get()), c.after);
    testing_support::TakeErrorRecord();
  }
}

TYPED_TEST(NamedEntryTest, RenameInTheStoreCollection) {
  auto collection = this->Global();
  auto a = this->New(u"A");
  auto b = this->New(u"B");
  ASSERT_EQ(collection->Add(a.get()), S_OK);
  ASSERT_EQ(collection->Add(b.get()), S_OK);

  // b holds the key B, so the store collection refuses; a keeps its name and both old keys still
  // find their elements.
  EXPECT_EQ(a->put_Name(Bstr(u"B").get()), E_ZELCONFIG_ALREADY_EXIST);
  ExpectRecord(this->Source(),
               this->Source() + u": put_Name failed.  B already exists in the collection or it has "
                                u"already been owned by another collection. ");
  EXPECT_EQ(this->NameOf(a.get()), u"A");
  EXPECT_EQ(this->Found(collection.get(), u"A"), u"A");
  EXPECT_EQ(this->Found(collection.get(), u"B"), u"B");

  EXPECT_EQ(a->put_Name(Bstr(u"C").get()), S_OK);
  EXPECT_EQ(this->Found(collection.get(), u"C"), u"C");
  EXPECT_EQ(this->Found(collection.get(), u"A"), u"<none>");

  EXPECT_EQ(a->put_Name(Bstr(u"c").get()), S_OK);  // case only: re-keyed as well
  EXPECT_EQ(this->Found(collection.get(), u"c"), u"c");
  EXPECT_EQ(this->Found(collection.get(), u"C"), u"<none>");
}

TYPED_TEST(NamedEntryTest, DescriptionKeepsAbsentAndEmptyApart) {
  auto element = this->New(u"A");
  EXPECT_EQ(Read(element.get(), &TestFixture::Element::get_Description), u"");
  // The cast gives the three values one type: a bare nullptr would stop the compiler from deducing
  // the list.
  for (const char16_t* value : {static_cast<const char16_t*>(nullptr), u"", u"bench DMM"}) {
    EXPECT_EQ(element->put_Description(Bstr(value).get()), S_OK);
    EXPECT_EQ(Read(element.get(), &TestFixture::Element::get_Description), value ? value : u"<null>");
  }
}

TYPED_TEST(NamedEntryTest, RemovalPositionsOutsideTheCollectionAreInvalidArguments) {
  auto collection = this->Global();
  auto a = this->New(u"A");
  ASSERT_EQ(collection->Add(a.get()), S_OK);
  // Cuts the final .1, so Corvane.ZelLogicalName.1 becomes Corvane.ZelLogicalNameCollection.1 once
  // the suffix is added.
  const std::u16string prefix = this->Source().substr(0, this->Source().size() - 2);
  // Positions count from 1: with one entry, 0 lies just before the range and 2 just after it, and
  // 1 still removes the entry afterwards.
  for (LONG position : {0, 2}) {
    EXPECT_EQ(collection->Remove(Index(position)), E_ZELCONFIG_INVALID_ARGUMENT);
    ExpectRecord(prefix + u"Collection.1", prefix + u"Collection.1: Remove failed.  Invalid argument.  ");
  }
  EXPECT_EQ(collection->Remove(Index(1)), S_OK);
}

}  // namespace
}  // namespace entries_testing
