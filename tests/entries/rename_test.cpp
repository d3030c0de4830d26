// Renaming a physical name, a virtual name or a range re-keys it in the collection that holds it;
// a rename onto a taken key is refused, reported by the element and undone.
#include <gtest/gtest.h>

#include "names_test_support.h"

namespace {

using namespace names_test;

// Describes one kind of element and its collection to the typed tests. Two sources are needed
// because a failed lookup is reported by the collection, but a refused rename by the element.
struct PhysicalNameKind {
  using Elem = IZelPhysicalName;
  using Coll = IZelPhysicalNameCollection;
  static constexpr const CLSID& kElem = CLSID_ZelPhysicalName;
  static constexpr const CLSID& kColl = CLSID_ZelPhysicalNameCollection;
  static constexpr const char* kElemSource = "Corvane.ZelPhysicalName.1";
  static constexpr const char* kCollSource = "Corvane.ZelPhysicalNameCollection.1";
  // Sets what this kind is given besides its name before Add. AddNew calls it for every kind, so
  // each kind must define it.
  static void MakeAddable(Elem* element) {
    EXPECT_EQ(Write(element, &Elem::put_RCName, u"rc"), S_OK);
  }
};

struct VirtualNameKind {
  using Elem = IZelVirtualName;
  using Coll = IZelVirtualNameCollection;
  static constexpr const CLSID& kElem = CLSID_ZelVirtualName;
  static constexpr const CLSID& kColl = CLSID_ZelVirtualNameCollection;
  static constexpr const char* kElemSource = "Corvane.ZelVirtualName.1";
  static constexpr const char* kCollSource = "Corvane.ZelVirtualNameCollection.1";
  // A virtual name is given a MapTo here, where a physical name is given an RCName.
  static void MakeAddable(Elem* element) {
    EXPECT_EQ(Write(element, &Elem::put_MapTo, u"M"), S_OK);
  }
};

struct PhysicalRangeKind {
  using Elem = IZelPhysicalRange;
  using Coll = IZelPhysicalRangeCollection;
  static constexpr const CLSID& kElem = CLSID_ZelPhysicalRange;
  static constexpr const CLSID& kColl = CLSID_ZelPhysicalRangeCollection;
  static constexpr const char* kElemSource = "Corvane.ZelPhysicalRange.1";
  static constexpr const char* kCollSource = "Corvane.ZelPhysicalRangeCollection.1";
  // A range is added with its name alone; the empty function only keeps AddNew the same for all
  // kinds.
  static void MakeAddable(Elem*) {}
};

struct VirtualRangeKind {
  using Elem = IZelVirtualRange;
  using Coll = IZelVirtualRangeCollection;
  static constexpr const CLSID& kElem = CLSID_ZelVirtualRange;
  static constexpr const CLSID& kColl = CLSID_ZelVirtualRangeCollection;
  static constexpr const char* kElemSource = "Corvane.ZelVirtualRange.1";
  static constexpr const char* kCollSource = "Corvane.ZelVirtualRangeCollection.1";
  static void MakeAddable(Elem*) {}
};

// Each test starts with a collection holding two elements, "X" and "Other". The fixture keeps
// references to both, so tests rename them directly and then check what the collection finds.
template <class Kind>
class RenameTest : public NamesTest {
 protected:
  using Elem = typename Kind::Elem;
  using Coll = typename Kind::Coll;

  // The collection must exist before the AddNew calls, which add to it.
  void SetUp() override {
    NamesTest::SetUp();
    collection_ = Create<Coll>(Kind::kColl);
    x_ = AddNew(u"X");
    other_ = AddNew(u"Other");
  }
  // Releases the objects before the base class tears down. Left to the destructor, they would
  // outlive NamesTest::TearDown.
  void TearDown() override {
    collection_.reset();
    x_.reset();
    other_.reset();
    NamesTest::TearDown();
  }
  // Names and completes the element before adding it. The returned reference is to the very object
  // that was added, which lets tests compare it with Item.
  ComPtr<Elem> AddNew(std::u16string_view name) {
    auto element = Create<Elem>(Kind::kElem);
    EXPECT_EQ(Write(element.get(), &Elem::put_Name, name), S_OK);
    Kind::MakeAddable(element.get());
    EXPECT_EQ(collection_->Add(element.get()), S_OK);
    return element;
  }
  // The local reference ends on return, so the result is good for comparing addresses and only
  // while the collection still holds the element.
  Elem* Item(std::u16string_view key) {
    ComPtr<Elem> item;
    EXPECT_EQ(collection_->get_Item(Index::Key(key).get(), item.put()), S_OK);
    return item.get();  // the collection keeps it alive
  }

  ComPtr<Coll> collection_;
  ComPtr<Elem> x_;
  ComPtr<Elem> other_;
};

using Kinds =
    ::testing::Types<PhysicalNameKind, VirtualNameKind, PhysicalRangeKind, VirtualRangeKind>;
TYPED_TEST_SUITE(RenameTest, Kinds);

TYPED_TEST(RenameTest, RenameRekeysTheElement) {
  using Kind = TypeParam;
  using Elem = typename Kind::Elem;
  // The rename goes to the element, not to the collection, so the collection can follow only if
  // the element tells it.
  ASSERT_EQ(Write(this->x_.get(), &Elem::put_Name, u"Y"), S_OK);
  EXPECT_EQ(this->Item(u"Y"), this->x_.get());
  ComPtr<Elem> none;
  // The old key must be gone, not kept beside the new one.
  EXPECT_EQ(this->collection_->get_Item(Index::Key(u"X").get(), none.put()), E_ZELCONFIG_NOT_EXIST);
  EXPECT_EQ(TakenDescription(), std::string(Kind::kCollSource) +
                                    ": get_Item failed.  X does not exist in the collection. ");
  // A name that differs only in case is another key.
  ASSERT_EQ(Write(this->x_.get(), &Elem::put_Name, u"y"), S_OK);
  EXPECT_EQ(this->Item(u"y"), this->x_.get());
  // Two renames leave two entries: X and Other became Y and Other, then y and Other.
  EXPECT_EQ(CountOf(this->collection_.get()), 2);
}

TYPED_TEST(RenameTest, RefusedRenameRestoresTheOldName) {
  using Kind = TypeParam;
  using Elem = typename Kind::Elem;
  // "Other" is the key of the second element, so the rename collides.
  EXPECT_EQ(Write(this->x_.get(), &Elem::put_Name, u"Other"), E_ZELCONFIG_ALREADY_EXIST);
  const auto record = testing_support::TakeErrorRecord();
  // The key clash is in the collection, but the caller used put_Name, so the element is named as
  // source.
  EXPECT_EQ(Utf8(record.source), Kind::kElemSource);
  EXPECT_EQ(Utf8(record.description),
            std::string(Kind::kElemSource) +
                ": put_Name failed.  Other already exists in the collection or it has already been "
                "owned by another collection. ");
  // The name and the keys must agree again: the element reads "X", and both keys still lead to
  // their own elements.
  EXPECT_EQ(Read(this->x_.get(), &Elem::get_Name), u"X");
  EXPECT_EQ(this->Item(u"X"), this->x_.get());
  EXPECT_EQ(this->Item(u"Other"), this->other_.get());
  EXPECT_EQ(CountOf(this->collection_.get()), 2);
}

}  // namespace
