// The range collections of physical and virtual names: the owner link set once, the last range
// kept while its owner needs it (checked before the index), and collections outliving owners.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "entries/physical_name.h"
#include "entries/physical_range_collection.h"
#include "entries/virtual_name.h"
#include "entries/virtual_range_collection.h"
#include "names_test_support.h"

namespace {

using namespace names_test;

// One row of a BlockingStates table: what labels the row in failure output through SCOPED_TRACE,
// and apply brings a newly created owner into the state.
template <class Owner>
struct OwnerState {
  const char* what;
  std::function<void(Owner*)> apply;
};

// Describes one kind of owner to the typed tests. The test bodies reach types, ids and texts only
// through Kind, so this struct and VirtualRanges must offer the same member names, and a further
// kind would need the full set too.
struct PhysicalRanges {
  using Owner = IZelPhysicalName;
  using OwnerImpl = corvane::ZelPhysicalName;
  using Ranges = IZelPhysicalRangeCollection;
  using RangesImpl = corvane::ZelPhysicalRangeCollection;
  using Range = IZelPhysicalRange;
  static constexpr const CLSID& kOwner = CLSID_ZelPhysicalName;
  static constexpr const CLSID& kRanges = CLSID_ZelPhysicalRangeCollection;
  static constexpr const CLSID& kRange = CLSID_ZelPhysicalRange;
  static constexpr const char* kRangesSource = "Corvane.ZelPhysicalRangeCollection.1";
  static constexpr const char* kRangeSource = "Corvane.ZelPhysicalRange.1";
  // Holds only the sentence itself. The test adds "Invalid argument. " before it and one space
  // after it, and the comparison is exact.
  static constexpr const char* kAlreadyOwned =
      "This PhysicalRangeCollection is already owned by another PhysicalName object.";

  // Uses EXPECT because ASSERT can only be used in functions returning void. After a failed getter
  // the test goes on with whatever the pointer holds.
  static ComPtr<Ranges> RangesOf(Owner* owner) {
    ComPtr<Ranges> ranges;
    EXPECT_EQ(owner->get_PhysicalRanges(ranges.put()), S_OK);
    return ranges;
  }
  // States of an owner holding one range in which that range must stay.
  static std::vector<OwnerState<Owner>> BlockingStates() {
    // A new owner has no name yet, so the state needs no action.
    return {{"Name empty", [](Owner*) {}}};
  }
  // For this kind a name alone frees the last range; a virtual name needs MapTo as well.
  static void MakeRemovable(Owner* owner) { EXPECT_EQ(Write(owner, &Owner::put_Name, u"N"), S_OK); }
};

struct VirtualRanges {
  using Owner = IZelVirtualName;
  using OwnerImpl = corvane::ZelVirtualName;
  using Ranges = IZelVirtualRangeCollection;
  using RangesImpl = corvane::ZelVirtualRangeCollection;
  using Range = IZelVirtualRange;
  static constexpr const CLSID& kOwner = CLSID_ZelVirtualName;
  static constexpr const CLSID& kRanges = CLSID_ZelVirtualRangeCollection;
  static constexpr const CLSID& kRange = CLSID_ZelVirtualRange;
  static constexpr const char* kRangesSource = "Corvane.ZelVirtualRangeCollection.1";
  static constexpr const char* kRangeSource = "Corvane.ZelVirtualRange.1";
  static constexpr const char* kAlreadyOwned =
      "This VirtualRangeCollection is already owned by another VirtualName object.";

  static ComPtr<Ranges> RangesOf(Owner* owner) {
    ComPtr<Ranges> ranges;
    EXPECT_EQ(owner->get_VirtualRanges(ranges.put()), S_OK);
    return ranges;
  }
  // Covers three of the four combinations of Name and MapTo. The fourth, both set, is the one
  // MakeRemovable produces.
  static std::vector<OwnerState<Owner>> BlockingStates() {
    return {{"Name and MapTo empty", [](Owner*) {}},
            {"Name empty, MapTo set",
             [](Owner* owner) { EXPECT_EQ(Write(owner, &Owner::put_MapTo, u"M"), S_OK); }},
            {"Name set, MapTo empty",
             [](Owner* owner) { EXPECT_EQ(Write(owner, &Owner::put_Name, u"N"), S_OK); }}};
  }
  // Writes both properties whatever the owner held before, so it works from each of the blocking
  // states.
  static void MakeRemovable(Owner* owner) {
    EXPECT_EQ(Write(owner, &Owner::put_Name, u"N"), S_OK);
    EXPECT_EQ(Write(owner, &Owner::put_MapTo, u"M"), S_OK);
  }
};

template <class Kind>
class RangeCollectionTest : public NamesTest {
 protected:
  using Owner = typename Kind::Owner;
  using Ranges = typename Kind::Ranges;
  using Range = typename Kind::Range;

  // The name has to be written before Add, which refuses an unnamed range. A failed ASSERT leaves
  // only this helper, not the calling test, so the test then runs on without the range.
  static void AddRange(Ranges* ranges, std::u16string_view name) {
    auto range = Create<Range>(Kind::kRange);
    ASSERT_EQ(Write(range.get(), &Range::put_Name, name), S_OK);
    ASSERT_EQ(ranges->Add(range.get()), S_OK);
  }
  // Start of a description reported by the collection, up to and including the two spaces after
  // "failed.". For physical ranges and "Remove" it gives "Corvane.ZelPhysicalRangeCollection.1:
  // Remove failed.  ".
  static std::string Prefix(const char* operation) {
    return std::string(Kind::kRangesSource) + ": " + operation + " failed.  ";
  }
};

using Kinds = ::testing::Types<PhysicalRanges, VirtualRanges>;
TYPED_TEST_SUITE(RangeCollectionTest, Kinds);

TYPED_TEST(RangeCollectionTest, OwnerIsSetOnceAndNeverToNothing) {
  using Kind = TypeParam;
  auto owner = Create<typename Kind::Owner>(Kind::kOwner);
  auto stranger = Create<typename Kind::Owner>(Kind::kOwner);
  // SetOwner and Owner are called on the implementation classes, so the test needs the objects
  // behind the interfaces. These are plain pointers and are valid only while owner and stranger
  // hold their references.
  auto* ownerImpl = cvplat::FacetOf<typename Kind::OwnerImpl>(owner.get());
  auto* strangerImpl = cvplat::FacetOf<typename Kind::OwnerImpl>(stranger.get());
  auto ranges = Kind::RangesOf(owner.get());
  auto* rangesImpl = cvplat::FacetOf<typename Kind::RangesImpl>(ranges.get());
  ASSERT_NE(rangesImpl, nullptr);
  // A collection obtained from a name is already linked to it, so the SetOwner calls below are
  // second attempts.
  EXPECT_EQ(rangesImpl->Owner(), ownerImpl);

  const std::string alreadyOwned =
      this->Prefix("SetOwner") + "Invalid argument. " + Kind::kAlreadyOwned + " ";
  EXPECT_EQ(rangesImpl->SetOwner(strangerImpl), E_ZELCONFIG_INVALID_ARGUMENT);
  const auto record = testing_support::TakeErrorRecord();
  EXPECT_EQ(Utf8(record.source), Kind::kRangesSource);
  EXPECT_EQ(Utf8(record.description), alreadyOwned);
  // Null gets its own text even though an owner is already set, so the null check comes before the
  // check for an existing owner.
  EXPECT_EQ(rangesImpl->SetOwner(nullptr), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakenDescription(),
            this->Prefix("SetOwner") + "Invalid argument. owner may not be NULL. ");
  // Neither refused call may have changed or cleared the link.
  EXPECT_EQ(rangesImpl->Owner(), ownerImpl);

  // A collection created on its own starts without an owner and takes one, once.
  auto loose = Create<typename Kind::Ranges>(Kind::kRanges);
  auto* looseImpl = cvplat::FacetOf<typename Kind::RangesImpl>(loose.get());
  EXPECT_EQ(looseImpl->Owner(), nullptr);
  // Null is refused here too, where no owner is set, and it does not use up the one chance to set
  // an owner: the next SetOwner succeeds.
  EXPECT_EQ(looseImpl->SetOwner(nullptr), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakenDescription(),
            this->Prefix("SetOwner") + "Invalid argument. owner may not be NULL. ");
  EXPECT_EQ(looseImpl->SetOwner(strangerImpl), S_OK);
  EXPECT_EQ(looseImpl->SetOwner(ownerImpl), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakenDescription(), alreadyOwned);
  // The refused second owner has not replaced the first.
  EXPECT_EQ(looseImpl->Owner(), strangerImpl);
  looseImpl->ClearOwner();  // stranger does not know of this collection
}

// Whatever the index, even one naming no range, the last range stays while the owner needs it.
TYPED_TEST(RangeCollectionTest, LastRangeStaysWhileTheOwnerNeedsIt) {
  using Kind = TypeParam;
  // This text ends right after the full stop, unlike the "Invalid argument" texts, which end in
  // spaces.
  const std::string notSupported = this->Prefix("Remove") + "Unexpected error.";
  // Each state gets its own owner and collection, because the end of a pass makes the owner
  // removable and empties the collection.
  for (const auto& state : Kind::BlockingStates()) {
    SCOPED_TRACE(state.what);
    auto owner = Create<typename Kind::Owner>(Kind::kOwner);
    auto ranges = Kind::RangesOf(owner.get());
    this->AddRange(ranges.get(), u"R1");
    state.apply(owner.get());
    // The first two indexes name the only range, the last two name nothing. All four must give the
    // same error: if the index were looked at first, "none" would give E_ZELCONFIG_NOT_EXIST and 9
    // would give E_ZELCONFIG_INVALID_ARGUMENT, as they do further down.
    for (const Index& index :
         {Index::Key(u"R1"), Index::Position(1), Index::Key(u"none"), Index::Position(9)}) {
      EXPECT_EQ(ranges->Remove(index.get()), E_ZELCONFIG_NOT_SUPPORTED);
      const auto record = testing_support::TakeErrorRecord();
      EXPECT_EQ(Utf8(record.source), Kind::kRangesSource);
      EXPECT_EQ(Utf8(record.description), notSupported);
    }
    EXPECT_EQ(CountOf(ranges.get()), 1);

    // With the owner satisfied, the same bad indexes reach the lookup and get their own errors. An
    // unknown key and a position out of range are reported differently.
    Kind::MakeRemovable(owner.get());
    EXPECT_EQ(ranges->Remove(Index::Key(u"none").get()), E_ZELCONFIG_NOT_EXIST);
    EXPECT_EQ(TakenDescription(),
              this->Prefix("Remove") + "none does not exist in the collection. ");
    EXPECT_EQ(ranges->Remove(Index::Position(9).get()), E_ZELCONFIG_INVALID_ARGUMENT);
    EXPECT_EQ(TakenDescription(), this->Prefix("Remove") + "Invalid argument.  ");
    // Now even the only range can go, so the collection may become empty.
    EXPECT_EQ(ranges->Remove(Index::Key(u"R1").get()), S_OK);
    EXPECT_EQ(CountOf(ranges.get()), 0);
  }
}

TYPED_TEST(RangeCollectionTest, OnlyTheLastRangeIsKept) {
  using Kind = TypeParam;
  // The owner stays without a name, so it is in a blocking state throughout. R1 can go because R2
  // remains; R2 is then the last one and is refused.
  auto owner = Create<typename Kind::Owner>(Kind::kOwner);
  auto ranges = Kind::RangesOf(owner.get());
  this->AddRange(ranges.get(), u"R1");
  this->AddRange(ranges.get(), u"R2");
  EXPECT_EQ(ranges->Remove(Index::Key(u"R1").get()), S_OK);
  EXPECT_EQ(ranges->Remove(Index::Key(u"R2").get()), E_ZELCONFIG_NOT_SUPPORTED);
  testing_support::TakeErrorRecord();
  EXPECT_EQ(CountOf(ranges.get()), 1);
}

TYPED_TEST(RangeCollectionTest, AddRefusesAnUnnamedRange) {
  using Kind = TypeParam;
  // The collection has no owner, so the refusal comes from the missing name alone.
  auto ranges = Create<typename Kind::Ranges>(Kind::kRanges);
  auto unnamed = Create<typename Kind::Range>(Kind::kRange);
  EXPECT_EQ(ranges->Add(unnamed.get()), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakenDescription(),
            this->Prefix("Add") + "Invalid argument. The name of the element cannot be empty. ");
  EXPECT_EQ(CountOf(ranges.get()), 0);
}

// A client may keep the range collection after the name is gone: it then has no owner, so its
// last range may go (run under the address sanitizer).
TYPED_TEST(RangeCollectionTest, RangeCollectionOutlivesItsOwner) {
  using Kind = TypeParam;
  auto owner = Create<typename Kind::Owner>(Kind::kOwner);
  auto ranges = Kind::RangesOf(owner.get());
  this->AddRange(ranges.get(), u"R1");
  // Shows that the owner blocks the removal while it lives; the same call succeeds after the owner
  // is gone.
  EXPECT_EQ(ranges->Remove(Index::Position(1).get()), E_ZELCONFIG_NOT_SUPPORTED);
  testing_support::TakeErrorRecord();
  // Drops the only reference the test holds to the name. The collection's link to it must be
  // cleared by then, or Owner and Remove would work with a dangling pointer.
  owner.reset();
  EXPECT_EQ(cvplat::FacetOf<typename Kind::RangesImpl>(ranges.get())->Owner(), nullptr);
  EXPECT_EQ(ranges->Remove(Index::Position(1).get()), S_OK);
  EXPECT_EQ(CountOf(ranges.get()), 0);
}

TYPED_TEST(RangeCollectionTest, RangeNeedsANameButItsNumbersTakeAnyValue) {
  using Kind = TypeParam;
  using Range = typename Kind::Range;
  auto range = Create<Range>(Kind::kRange);
  ASSERT_EQ(Write(range.get(), &Range::put_Name, u"R"), S_OK);
  // Null and the empty string give this same text, which carries no further detail after "Invalid
  // argument.".
  const std::string refused =
      std::string(Kind::kRangeSource) + ": put_Name failed.  Invalid argument.  ";
  EXPECT_EQ(range->put_Name(nullptr), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakenDescription(), refused);
  EXPECT_EQ(Write(range.get(), &Range::put_Name, u""), E_ZELCONFIG_INVALID_ARGUMENT);
  EXPECT_EQ(TakenDescription(), refused);
  // Both refused writes left the earlier name in place.
  EXPECT_EQ(Read(range.get(), &Range::get_Name), u"R");
  // Range names follow no character rule.
  EXPECT_EQ(Write(range.get(), &Range::put_Name, u"range 1.a"), S_OK);

  // A minimum of 10 above a maximum of 2 is accepted: the setters do not compare the two values.
  ASSERT_EQ(range->put_Min(10), S_OK);
  ASSERT_EQ(range->put_Max(2), S_OK);
  // Zero differs from both expected values, so a getter that wrote nothing would be noticed.
  LONG min = 0, max = 0;
  EXPECT_EQ(range->get_Min(&min), S_OK);
  EXPECT_EQ(range->get_Max(&max), S_OK);
  EXPECT_EQ(min, 10);
  EXPECT_EQ(max, 2);
}

}  // namespace
