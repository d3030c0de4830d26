// The data-component collection: what Add refuses and in which order, what Add and Remove do to
// the component, the last member of a structure, and the store links handed on by Item, SetStore
// and a structure's DataComponents.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "entries/data_component_test_support.h"

namespace entries_testing {
namespace {

// Checks what a data-component collection accepts, refuses and changes. A table of refused Adds
// feeds one parameterized test, which compares code and text and then confirms that nothing was
// altered; the remaining tests cover name clashes, removal, structures and store links. Add gives
// a component its owner kind and store link, and Remove takes both back, so most checks read these
// from the component's implementation. Error texts are compared whole, so the double and trailing
// spaces in the constants matter.
const std::u16string kEmptyStructure =
    kInvalidDataComponentText + u"An ZelStructure has to contain at least one ZelDataComponent. ";
const std::u16string kNoPublishedApi =
    kInvalidDataComponentText + u"The ZelAPIReference does not reference a valid ZelPublishedAPI. ";
const std::u16string kApiReferenceUnused =
    kInvalidDataComponentText + u"The UsedInSession property can not be \"None\" for ZelAPIReference ";
const std::u16string kHardwareAssetUsage =
    kInvalidDataComponentText +
    u"Invalid UsedInSession value for this DataComponent.  UsedInSession must be 'None' when the "
    u"Data Component's parent is a Hardware Asset. ";
const std::u16string kHardwareAssetModuleKey =
    kInvalidDataComponentText +
    u"Invalid SoftwareModuleKey value for this DataComponent.  SoftwareModuleKey must be an empty "
    u"string when the Data Component's parent is a Hardware Asset. ";
// Built on the invalid-argument text, unlike the structure message for Add, because Remove refuses
// with E_ZELCONFIG_INVALID_ARGUMENT.
const std::u16string kLastMember =
    kInvalidArgumentText +
    u"Cannot remove the ZelDataComponent.  An ZelStructure has to contain at least one "
    u"ZelDataComponent. ";

// One refused Add: how the component is prepared, into which owner kind, and the failure.
struct AddCase {
  // Becomes the test name's suffix, so it must be unique in the table and hold only letters and
  // digits.
  const char* label;
  // Chooses the rules Add applies: the cases with 1 meet the hardware-asset rules, while those
  // with 3 do not.
  LONG ownerKind;
  // A factory and not a ready component, because the table is built before any test runs, while
  // some components need an API from the running fixture's store.
  std::function<ComPtr<IZelDataComponent>(DataComponentTest&)> make;
  HRESULT code;
  std::u16string text;  // after "Add failed.  "
};

// The prepare step gets a borrowed pointer and may be left out; the default empty function tests
// false and is skipped.
ComPtr<IZelDataComponent> Named(const CLSID& kind, const char16_t* name,
                                std::function<void(IZelDataComponent*)> prepare = {}) {
  auto component = NewComponent(kind, name);
  if (prepare) prepare(component.get());
  return component;
}

// The temporary string lives until the end of the full expression, so it outlasts the setter call.
void Set(HRESULT (IZelDataComponent::*setter)(BSTR), IZelDataComponent* c, const char16_t* value) {
  EXPECT_EQ((c->*setter)(Bstr(value).get()), S_OK);
}

// The entries copy the text constants during static initialization, so those constants have to be
// defined above the table.
const AddCase kRefusedAdds[] = {
    {"UnnamedComponent", 0, [](DataComponentTest&) { return NewComponent(CLSID_ZelString); },
     E_ZELCONFIG_INVALID_ARGUMENT, kInvalidArgumentText + u"The name of the element cannot be empty. "},
    {"EmptyStructure", 3, [](DataComponentTest&) { return NewComponent(CLSID_ZelStructure, u"S"); },
     E_ZELCONFIG_INVALID_DATA_COMPONENT, kEmptyStructure},
    {"ReferenceWithoutApi", 3, [](DataComponentTest&) { return NewComponent(CLSID_ZelAPIReference, u"R"); },
     E_ZELCONFIG_INVALID_DATA_COMPONENT, kNoPublishedApi},
    {"UnusedReferenceUnderASession", 3,
     [](DataComponentTest& t) {
       auto reference = t.NewReference(u"R", t.StoredApi().get());
       // Lower case must be refused just as "None" is in the next case.
       StoreDirectly(reference.get(), u"UsedInSession", u"none");  // as the reader may
       return reference;
     },
     E_ZELCONFIG_INVALID_DATA_COMPONENT, kApiReferenceUnused},
    {"UnusedReferenceUnderAHardwareAsset", 1,
     [](DataComponentTest& t) {
       auto reference = t.NewReference(u"R", t.StoredApi().get());
       // "None" is the value a hardware asset demands, yet a reference may not have it. With the
       // next case, where the usage is left as created, this shows a reference kept out of a
       // hardware asset either way.
       StoreDirectly(reference.get(), u"UsedInSession", u"None");
       return reference;
     },
     E_ZELCONFIG_INVALID_DATA_COMPONENT, kApiReferenceUnused},
    {"OptionalReferenceUnderAHardwareAsset", 1,
     [](DataComponentTest& t) { return t.NewReference(u"R", t.StoredApi().get()); },
     E_ZELCONFIG_INVALID_DATA_COMPONENT, kHardwareAssetUsage},
    {"RequiredUnderAHardwareAsset", 1,
     [](DataComponentTest&) {
       // The setter succeeds because the component has no owner yet; the rule is only met at Add.
       return Named(CLSID_ZelInteger, u"I",
                    [](IZelDataComponent* c) { Set(&IZelDataComponent::put_UsedInSession, c, u"Required"); });
     },
     E_ZELCONFIG_INVALID_DATA_COMPONENT, kHardwareAssetUsage},
    {"EmptyUsageUnderAHardwareAsset", 1,
     [](DataComponentTest&) {
       auto component = NewComponent(CLSID_ZelBoolean, u"B");
       // An empty value does not pass for "None" and gets the same refusal as "Required".
       StoreDirectly(component.get(), u"UsedInSession", u"");
       return component;
     },
     E_ZELCONFIG_INVALID_DATA_COMPONENT, kHardwareAssetUsage},
    {"ModuleKeyUnderAHardwareAsset", 1,
     [](DataComponentTest&) {
       // Usage is left at its default, so the module key is the only thing wrong and its message
       // is the one expected.
       return Named(CLSID_ZelReal, u"Re",
                    [](IZelDataComponent* c) { Set(&IZelDataComponent::put_SoftwareModuleKey, c, u"M"); });
     },
     E_ZELCONFIG_INVALID_DATA_COMPONENT, kHardwareAssetModuleKey},
};

// Joins the store fixture with the table, so every case gets a new store and reads its entry
// through GetParam.
class RefusedAddTest : public DataComponentTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(RefusedAddTest, LeavesCollectionAndComponentAsTheyWere) {
  const AddCase& c = GetParam();
  auto component = c.make(*this);
  auto collection = NewCollection(c.ownerKind);
  EXPECT_EQ(collection->Add(component.get()), c.code);
  ExpectRecord(kCollectionSource, Failed(kCollectionSource, u"Add", c.text));
  EXPECT_EQ(CountOf(collection.get()), 0);
  // A refusal must come before any binding: for EmptyStructure the owner kind has to stay 0 and
  // not become 3.
  EXPECT_EQ(PartOf(component.get())->OwnerCount(), 0u);
  EXPECT_EQ(PartOf(component.get())->OwnerKind(), 0);
}

// Names each case by its label, giving for example
// Cases/RefusedAddTest.LeavesCollectionAndComponentAsTheyWere/EmptyStructure.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedAddTest, ::testing::ValuesIn(kRefusedAdds),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DataComponentTest, AddWithoutAComponentIsAnInvalidPointer) {
  // Null has a code and text of its own, apart from the invalid-argument pair an unnamed component
  // gets.
  EXPECT_EQ(NewCollection()->Add(nullptr), E_ZELCONFIG_INVALID_POINTER);
  ExpectRecord(kCollectionSource, Failed(kCollectionSource, u"Add", u"Invalid pointer. "));
}

TEST_F(DataComponentTest, ATakenNameOrAnOwnedComponentAlreadyExists) {
  auto first = NewCollection();
  auto second = NewCollection();
  auto component = NewComponent(CLSID_ZelString, u"x");
  ASSERT_EQ(first->Add(component.get()), S_OK);
  // In the first collection the name is already taken; the second is empty, so there only the
  // existing owner can cause the refusal. Both report the same code and text.
  for (auto* target : {first.get(), second.get()}) {
    EXPECT_EQ(target->Add(component.get()), E_ZELCONFIG_ALREADY_EXIST);
    ExpectRecord(kCollectionSource, Failed(kCollectionSource, u"Add", u"x" + kAlreadyExistsText));
  }
  // Here the component is free and only its name clashes. It is an integer against a string, so
  // the kind does not make the name distinct.
  EXPECT_EQ(first->Add(NewComponent(CLSID_ZelInteger, u"x").get()), E_ZELCONFIG_ALREADY_EXIST);
  ExpectRecord(kCollectionSource, Failed(kCollectionSource, u"Add", u"x" + kAlreadyExistsText));
  EXPECT_EQ(CountOf(second.get()), 0);
}

TEST_F(DataComponentTest, AStructureIsAcceptedOnceItHasAMember) {
  auto collection = NewCollection(2);
  auto structure = NewComponent(CLSID_ZelStructure, u"S");
  EXPECT_EQ(collection->Add(structure.get()), E_ZELCONFIG_INVALID_DATA_COMPONENT);
  testing_support::TakeErrorRecord();
  // The same structure object is used throughout, so this also shows that the earlier refusal left
  // it usable.
  ASSERT_EQ(MembersOf(structure.get())->Add(NewComponent(CLSID_ZelBoolean, u"b").get()), S_OK);
  EXPECT_EQ(collection->Add(structure.get()), S_OK);
}

TEST_F(DataComponentTest, AddBindsAndRemoveFreesTheComponent) {
  auto collection = StoreCollection(2);
  auto component = NewComponent(CLSID_ZelString, u"s");
  ASSERT_EQ(collection->Add(component.get()), S_OK);
  // The component takes over the kind of the collection it joined, here 2, along with that
  // collection's store.
  EXPECT_EQ(PartOf(component.get())->OwnerKind(), 2);
  EXPECT_EQ(StoreOf(component.get()), Store());
  EXPECT_EQ(CountOf(collection.get()), 1);

  EXPECT_EQ(collection->Remove(Index(1)), S_OK);  // an owner's last component may go
  EXPECT_EQ(PartOf(component.get())->OwnerKind(), 0);
  EXPECT_EQ(PartOf(component.get())->OwnerCount(), 0u);
  EXPECT_EQ(StoreOf(component.get()), nullptr);
  EXPECT_EQ(CountOf(collection.get()), 0);
  // Add refuses an owned component, so success here proves that Remove really cleared the
  // ownership.
  EXPECT_EQ(NewCollection()->Add(component.get()), S_OK);  // free to join another
}

TEST_F(DataComponentTest, RemoveLooksUpLikeItem) {
  auto collection = NewCollection();
  ASSERT_EQ(collection->Add(NewComponent(CLSID_ZelString, u"s").get()), S_OK);
  // A missing name and a bad position fail differently: the name gives E_ZELCONFIG_NOT_EXIST and
  // appears in the text, while the position gives E_ZELCONFIG_INVALID_ARGUMENT.
  EXPECT_EQ(collection->Remove(Index(u"t")), E_ZELCONFIG_NOT_EXIST);
  ExpectRecord(kCollectionSource,
               Failed(kCollectionSource, u"Remove", u"t does not exist in the collection. "));
  // Positions start at 1, so with one element 2 is the first one past the end.
  EXPECT_EQ(collection->Remove(Index(2)), E_ZELCONFIG_INVALID_ARGUMENT);
  ExpectRecord(kCollectionSource, Failed(kCollectionSource, u"Remove", kInvalidArgumentText + u" "));
}

TEST_F(DataComponentTest, AStructureKeepsItsLastMember) {
  auto structure = NewStructure(u"S", u"first");
  auto members = MembersOf(structure.get());
  // What counts is the number of members, not which one is named: "first" is refused while alone,
  // may go once "second" makes two, and then "second" is refused in its turn.
  EXPECT_EQ(members->Remove(Index(u"first")), E_ZELCONFIG_INVALID_ARGUMENT);
  ExpectRecord(kCollectionSource, Failed(kCollectionSource, u"Remove", kLastMember));
  ASSERT_EQ(members->Add(NewComponent(CLSID_ZelInteger, u"second").get()), S_OK);
  EXPECT_EQ(members->Remove(Index(u"first")), S_OK);
  EXPECT_EQ(members->Remove(Index(u"second")), E_ZELCONFIG_INVALID_ARGUMENT);
  testing_support::TakeErrorRecord();
  EXPECT_EQ(CountOf(members.get()), 1);
}

// Members added before the structure's DataComponents was ever read (as the reader may fill it)
// leave the nested collection with an empty enclosing list; it still keeps its last member.
TEST_F(DataComponentTest, ANestedCollectionNeverReadStillKeepsItsLastMember) {
  auto structure = NewComponent(CLSID_ZelStructure, u"S");
  // Reaches the nested collection through the implementation, because reading the DataComponents
  // property would fill the enclosing list.
  auto* nested = cvplat::FacetOf<corvane::ZelStructure>(structure.get())->NestedCollection();
  ASSERT_EQ(nested->Add(NewComponent(CLSID_ZelString, u"only").get()), S_OK);
  // Guards the premise: with a filled list the Remove below would not exercise this case.
  ASSERT_TRUE(nested->EnclosingStructureList().empty());
  EXPECT_EQ(nested->Remove(Index(u"only")), E_ZELCONFIG_INVALID_ARGUMENT);
  ExpectRecord(kCollectionSource, Failed(kCollectionSource, u"Remove", kLastMember));
}

TEST_F(DataComponentTest, StructureMembersAreNotHeldToTheOwnersRules) {
  auto structure = NewStructure(u"S", u"first");
  auto required = NewComponent(CLSID_ZelString, u"r");
  // "Required" would be refused if this component were added to the hardware asset directly, as
  // the table shows.
  ASSERT_EQ(required->put_UsedInSession(Bstr(u"Required").get()), S_OK);
  auto hardwareAsset = NewCollection(1);
  ASSERT_EQ(hardwareAsset->Add(structure.get()), S_OK);
  EXPECT_EQ(MembersOf(structure.get())->Add(required.get()), S_OK);
  // The member's owner kind stays 0 even though the structure around it sits in a collection of
  // kind 1.
  EXPECT_EQ(PartOf(required.get())->OwnerKind(), 0);
}

TEST_F(DataComponentTest, ItemAndSetStoreHandOnTheCollectionsStore) {
  auto collection = NewCollection();
  auto component = NewComponent(CLSID_ZelString, u"s");
  ASSERT_EQ(collection->Add(component.get()), S_OK);
  auto* impl = cvplat::FacetOf<corvane::ZelDataComponentCollection>(collection.get());
  // Any component of the store can supply the link; the published-API collection is simply at
  // hand.
  const corvane::StoreLink link = cvplat::FacetOf<corvane::ZelCSComponentBase>(Apis().get())->Store();

  // The collection's own link alone: the component learns it when Item hands it out.
  static_cast<corvane::ZelCSComponentBase*>(impl)->SetStore(link);
  // The cast selects the base SetStore, which changes the collection's link without touching its
  // members. The SetStore called through impl below passes the link on to them.
  EXPECT_EQ(StoreOf(component.get()), nullptr);
  ComPtr<IZelDataComponent> found;
  ASSERT_EQ(collection->get_Item(Index(1), found.put()), S_OK);
  EXPECT_EQ(StoreOf(component.get()), Store());

  // An empty link has to clear the members too, or they would go on pointing to a store their
  // collection has left.
  impl->SetStore(corvane::StoreLink());
  EXPECT_EQ(StoreOf(collection.get()), nullptr);
  EXPECT_EQ(StoreOf(component.get()), nullptr);
  impl->SetStore(link);
  EXPECT_EQ(StoreOf(component.get()), Store());
}

TEST_F(DataComponentTest, AStructureOfAStoreHandsItsStoreToItsMembers) {
  auto structure = NewStructure(u"S", u"first");
  auto collection = StoreCollection(3);
  // The structure and its member were made outside any store, so the link can only reach them from
  // this Add onward.
  ASSERT_EQ(collection->Add(structure.get()), S_OK);
  auto members = MembersOf(structure.get());
  EXPECT_EQ(StoreOf(members.get()), Store());
  ComPtr<IZelDataComponent> first;
  // Fetched through Item, which hands the collection's store to the element it returns.
  ASSERT_EQ(members->get_Item(Index(u"first"), first.put()), S_OK);
  EXPECT_EQ(StoreOf(first.get()), Store());
}

// The owner side: a hardware asset's collection, told its kind by the asset's getter.
TEST_F(DataComponentTest, AHardwareAssetTakesOnlyUnusedComponentsWithoutModuleKey) {
  auto asset = NewAsset(u"Dmm");
  ComPtr<IZelDataComponentCollection> components;
  // The collection comes from the asset and not from NewCollection(1), so the usage refusals below
  // depend on the getter having set its kind.
  ASSERT_EQ(asset->get_DataComponents(components.put()), S_OK);
  auto optional = NewComponent(CLSID_ZelString, u"o");
  ASSERT_EQ(optional->put_UsedInSession(Bstr(u"Optional").get()), S_OK);
  EXPECT_EQ(components->Add(optional.get()), E_ZELCONFIG_INVALID_DATA_COMPONENT);
  ExpectRecord(kCollectionSource, Failed(kCollectionSource, u"Add", kHardwareAssetUsage));
  // The reference has a valid API, so the refusal comes from its usage value alone.
  EXPECT_EQ(components->Add(NewReference(u"R", StoredApi().get()).get()), E_ZELCONFIG_INVALID_DATA_COMPONENT);
  ExpectRecord(kCollectionSource, Failed(kCollectionSource, u"Add", kHardwareAssetUsage));

  auto plain = NewComponent(CLSID_ZelString, u"p");
  ASSERT_EQ(components->Add(plain.get()), S_OK);
  // Once a component is in the asset, its setter enforces the same rule, but with
  // E_ZELCONFIG_INVALID_ARGUMENT where Add gives E_ZELCONFIG_INVALID_DATA_COMPONENT.
  EXPECT_EQ(plain->put_UsedInSession(Bstr(u"Optional").get()), E_ZELCONFIG_INVALID_ARGUMENT);
  testing_support::TakeErrorRecord();
}

}  // namespace
}  // namespace entries_testing
