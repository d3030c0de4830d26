// The setters with rules: UsedInSession by owner kind and Type, SoftwareModuleKey under a hardware
// asset, and Name against enclosing structures and the owning collection.
#include <gtest/gtest.h>

#include <string>

#include "entries/data_component_test_support.h"

namespace entries_testing {
namespace {

// Drives components through put_UsedInSession, put_SoftwareModuleKey and put_Name and checks the
// result code, the error record and the value left behind. Owned() can place a component under a
// collection of a chosen owner kind, and the table-driven test feeds it the rows of kUsageCases;
// the name tests build their own structures and collections. A refused call must leave the former
// value readable. The message texts must stay above kUsageCases, whose rows keep pointers into
// them.
const std::u16string kLegalValues =
    u"Invalid argument. Legal values for UsedInSession are 'None', 'Optional', or 'Required'. ";
const std::u16string kHardwareAssetUsage =
    u"Invalid argument. UsedInSession must be 'None' for Hardware Assets. ";
const std::u16string kApiReferenceUsage =
    u"Invalid argument. UsedInSession may not be 'None' for APIReference type data components. ";
const std::u16string kNoDetail = u"Invalid argument.  ";

class OwnedComponentTest : public DataComponentTest {
 protected:
  // A component of the given kind named "C", held by a collection of ownerKind when it is not 0.
  ComPtr<IZelDataComponent> Owned(const CLSID& kind, LONG ownerKind) {
    ComPtr<IZelDataComponent> component;
    // A structure comes with one string member and an API reference with a published API from the
    // test's store, so neither is added to the collection empty.
    if (IsEqualGUID(kind, CLSID_ZelStructure)) {
      component = NewStructure(u"C", u"member");
    } else if (IsEqualGUID(kind, CLSID_ZelAPIReference)) {
      component = NewReference(u"C", StoredApi().get());
    } else {
      component = NewComponent(kind, u"C");
    }
    // With 0 the component gets no collection at all, and owner_ is left as it was.
    if (ownerKind != 0) {
      owner_ = NewCollection(ownerKind);
      EXPECT_EQ(owner_->Add(component.get()), S_OK);
    }
    return component;
  }

  // Keeps the collection alive after Owned() returns, so the owner's rules still apply while the
  // test calls setters. A later call with a non-zero kind replaces it.
  ComPtr<IZelDataComponentCollection> owner_;
};

struct UsageCase {
  const char* label;
  const KindCase& kind;
  LONG ownerKind;
  const char16_t* value;   // null: a null string
  // A row with a null failure needs a non-null value, because the test compares the stored word
  // with it.
  const char16_t* failure;  // null: accepted and stored unchanged
};

// These indexes depend on the row order of kKindCases; inserting a kind before String would
// silently shift all three.
const KindCase& kString = kKindCases[3];
const KindCase& kApiReference = kKindCases[4];
const KindCase& kStructure = kKindCases[5];

// Owner kind 1 is the hardware asset, 3 a session, and 0 means no owner. The rows also fix the
// order of the checks: "Always" under kind 1 gets the legal-values text, not the hardware-asset
// one, so the word is judged before the owner. Case is ignored when matching but kept when
// storing, so "nOnE" reads back as "nOnE".
const UsageCase kUsageCases[] = {
    {"LowerCaseWordIsStoredAsWritten", kString, 0, u"required", nullptr},
    {"MixedCaseNoneUnderHardwareAsset", kString, 1, u"nOnE", nullptr},
    {"AnyWordUnderASession", kString, 3, u"OPTIONAL", nullptr},
    {"NullHasNoDetail", kString, 0, nullptr, kNoDetail.c_str()},
    {"EmptyHasNoDetail", kString, 2, u"", kNoDetail.c_str()},
    {"OtherWordGetsTheLegalValues", kString, 0, u"Sometimes", kLegalValues.c_str()},
    {"TrailingBlankIsAnotherWord", kString, 0, u"None ", kLegalValues.c_str()},
    {"WordsAreCheckedBeforeTheOwner", kString, 1, u"Always", kLegalValues.c_str()},
    {"HardwareAssetRefusesOptional", kString, 1, u"Optional", kHardwareAssetUsage.c_str()},
    {"HardwareAssetRefusesRequired", kStructure, 1, u"Required", kHardwareAssetUsage.c_str()},
    {"ApiReferenceRefusesNoneWithoutOwner", kApiReference, 0, u"NONE", kApiReferenceUsage.c_str()},
    {"ApiReferenceRefusesNoneUnderASession", kApiReference, 3, u"None", kApiReferenceUsage.c_str()},
    {"ApiReferenceTakesRequired", kApiReference, 2, u"Required", nullptr},
};

class UsedInSessionTest : public OwnedComponentTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsedInSessionTest, WordsFollowTheOwnerKindAndTheType) {
  const UsageCase& c = GetParam();
  auto component = Owned(*c.kind.clsid, c.ownerKind);
  const std::u16string before = Read(component.get(), &IZelDataComponent::get_UsedInSession);
  // The temporary Bstr lives until the end of the full expression, so the pointer stays valid
  // during the call.
  const HRESULT hr = component->put_UsedInSession(c.value ? Bstr(c.value).get() : nullptr);
  if (!c.failure) {
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(Read(component.get(), &IZelDataComponent::get_UsedInSession), c.value);
    return;
  }
  EXPECT_EQ(hr, E_ZELCONFIG_INVALID_ARGUMENT);
  ExpectRecord(c.kind.source, Failed(c.kind.source, u"put_UsedInSession", c.failure));
  // For the API reference rows this is its default "Optional"; for the other kinds here it is
  // "None".
  EXPECT_EQ(Read(component.get(), &IZelDataComponent::get_UsedInSession), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, UsedInSessionTest, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(OwnedComponentTest, SoftwareModuleKeyMustStayEmptyUnderAHardwareAsset) {
  auto component = Owned(CLSID_ZelInteger, 1);
  EXPECT_EQ(component->put_SoftwareModuleKey(Bstr(u"Module").get()), E_ZELCONFIG_INVALID_ARGUMENT);
  ExpectRecord(u"Corvane.ZelInteger.1",
               Failed(u"Corvane.ZelInteger.1", u"put_SoftwareModuleKey",
                      u"Invalid argument. Software Module Key shall be NULL for ZelHardwareAsset "));
  EXPECT_EQ(Read(component.get(), &IZelDataComponent::get_SoftwareModuleKey), u"");
  // Null satisfies the rule and is stored as such, replacing the empty default.
  EXPECT_EQ(component->put_SoftwareModuleKey(nullptr), S_OK);
  EXPECT_EQ(Read(component.get(), &IZelDataComponent::get_SoftwareModuleKey), u"<null>");

  // Removed, it is no longer held to the hardware-asset rules.
  EXPECT_EQ(owner_->Remove(Index(u"C")), S_OK);
  EXPECT_EQ(component->put_SoftwareModuleKey(Bstr(u"Module").get()), S_OK);
  EXPECT_EQ(component->put_UsedInSession(Bstr(u"Optional").get()), S_OK);
}

TEST_F(OwnedComponentTest, SoftwareModuleKeyIsFreeUnderOtherOwners) {
  // 0 covers a component without a collection; 2 and 3 are owners that put no limit on the key.
  for (LONG ownerKind : {0, 2, 3}) {
    auto component = Owned(CLSID_ZelString, ownerKind);
    EXPECT_EQ(component->put_SoftwareModuleKey(Bstr(u"Module").get()), S_OK) << ownerKind;
    EXPECT_EQ(Read(component.get(), &IZelDataComponent::get_SoftwareModuleKey), u"Module");
  }
}

// --- Name ---------------------------------------------------------------------------------

TEST_F(DataComponentTest, NameIsRequired) {
  auto component = NewComponent(CLSID_ZelBoolean, u"Flag");
  // Detaching hands the empty string to the loop, which must free it after the call. SysFreeString
  // ignores the null of the first round.
  for (BSTR value : {static_cast<BSTR>(nullptr), Bstr(u"").detach()}) {
    EXPECT_EQ(component->put_Name(value), E_ZELCONFIG_INVALID_ARGUMENT);
    ExpectRecord(u"Corvane.ZelBoolean.1", Failed(u"Corvane.ZelBoolean.1", u"put_Name", kNoDetail));
    SysFreeString(value);
  }
  EXPECT_EQ(Read(component.get(), &IZelDataComponent::get_Name), u"Flag");
}

TEST_F(DataComponentTest, NameMayNotBeThatOfAnEnclosingStructure) {
  auto outer = NewStructure(u"Outer", u"first");
  auto inner = NewStructure(u"Inner", u"second");
  ASSERT_EQ(MembersOf(outer.get())->Add(inner.get()), S_OK);
  auto member = NewComponent(CLSID_ZelString, u"m");
  ASSERT_EQ(MembersOf(inner.get())->Add(member.get()), S_OK);

  // The member sits in Inner, which sits in Outer, so the check has to reach beyond the direct
  // parent. The record starts with the refused name, as in "Outer already exists in the
  // collection...".
  for (const char16_t* taken : {u"Inner", u"Outer"}) {
    EXPECT_EQ(member->put_Name(Bstr(taken).get()), E_ZELCONFIG_ALREADY_EXIST);
    ExpectRecord(u"Corvane.ZelString.1",
                 Failed(u"Corvane.ZelString.1", u"put_Name", taken + kAlreadyExistsText));
  }
  // A structure lists itself: its own current name is refused too.
  EXPECT_EQ(outer->put_Name(Bstr(u"Outer").get()), E_ZELCONFIG_ALREADY_EXIST);
  testing_support::TakeErrorRecord();
  // The lists name the structures themselves, so a new name of theirs counts at once.
  EXPECT_EQ(outer->put_Name(Bstr(u"Renamed").get()), S_OK);
  // Outer was refused for this member above and is free now, while Renamed has become taken.
  EXPECT_EQ(member->put_Name(Bstr(u"Outer").get()), S_OK);
  EXPECT_EQ(member->put_Name(Bstr(u"Renamed").get()), E_ZELCONFIG_ALREADY_EXIST);
  testing_support::TakeErrorRecord();
  EXPECT_EQ(Read(member.get(), &IZelDataComponent::get_Name), u"Outer");
}

TEST_F(DataComponentTest, RenameIsKeptInStepWithTheCollection) {
  auto collection = NewCollection(3);
  auto a = NewComponent(CLSID_ZelString, u"a");
  auto b = NewComponent(CLSID_ZelReal, u"b");
  ASSERT_EQ(collection->Add(a.get()), S_OK);
  ASSERT_EQ(collection->Add(b.get()), S_OK);

  // Both components share a collection, so b cannot take the name a, and its old name stays.
  EXPECT_EQ(b->put_Name(Bstr(u"a").get()), E_ZELCONFIG_ALREADY_EXIST);
  ExpectRecord(u"Corvane.ZelReal.1", Failed(u"Corvane.ZelReal.1", u"put_Name", u"a" + kAlreadyExistsText));
  EXPECT_EQ(Read(b.get(), &IZelDataComponent::get_Name), u"b");

  // A differs from the existing a in case alone and is accepted, so names in a collection are
  // case-sensitive.
  EXPECT_EQ(b->put_Name(Bstr(u"A").get()), S_OK);
  ComPtr<IZelDataComponent> found;
  EXPECT_EQ(collection->get_Item(Index(u"A"), found.put()), S_OK);
  EXPECT_EQ(found.get(), b.get());
  // The old key must be gone after the rename; otherwise one component would be found under two
  // names.
  EXPECT_EQ(collection->get_Item(Index(u"b"), found.put()), E_ZELCONFIG_NOT_EXIST);
  testing_support::TakeErrorRecord();
}

}  // namespace
}  // namespace entries_testing
