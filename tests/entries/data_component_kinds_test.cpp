// The six kinds of data component: their Type words and defaults, the interfaces and dispatch
// members they answer, their stored properties, and the setters that store what they are given.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "entries/data_component_test_support.h"

namespace entries_testing {
namespace {

using corvane::StoredType;

// Runs one set of checks over each row of kKindCases, then a few plain tests for setters that
// differ by kind. A parameterised test creates a fresh component, looks up the matching KindShape
// by label and compares the two through the typed interface, late-bound calls or the declared
// property table. What the kinds share sits in kCommonStored and kCommonMembers; tests append the
// kind's own rows to copies of those. The constant below is the null GUID that IDispatch expects
// for its reserved interface argument.
const GUID kNoInterface{};

// What a kind adds after the common members: late-bound names with their DISPIDs and their
// defaults as read late-bound, and the stored properties after the common ones.
struct KindShape {
  // Must equal the label of a row in kKindCases, since Shape() finds the entry by comparing the
  // two.
  const char* label;
  std::vector<std::pair<const char16_t*, DISPID>> members;
  std::vector<std::pair<const char16_t*, VARTYPE>> defaults;  // all read as zero or ""
  // Order counts here, because the declared properties are compared as one sequence.
  std::vector<std::pair<std::u16string_view, StoredType>> stored;
};

// Listed in order of declaration, which differs from the DISPID order: ReadOnly is third here but
// has DISPID 5 in kCommonMembers.
const std::vector<std::pair<std::u16string_view, StoredType>> kCommonStored = {
    {u"Name", StoredType::String},          {u"Description", StoredType::String},
    {u"ReadOnly", StoredType::Boolean},     {u"UsedInSession", StoredType::String},
    {u"Type", StoredType::String},          {u"HelpContextID", StoredType::Integer},
    {u"HelpFilePath", StoredType::String},  {u"SoftwareModuleKey", StoredType::String},
};

// A kind's own members continue after the eight common DISPIDs, so Value is 9 for Boolean and
// String but 10 for Integer and Real, where Units takes 9. PublishedAPI and DataComponents are
// dispatch members without a stored entry. Structure lists no defaults, so the late-bound default
// test makes no Invoke for it.
const KindShape kShapes[] = {
    {"Boolean", {{u"Value", 9}}, {{u"Value", VT_BOOL}}, {{u"Value", StoredType::Boolean}}},
    {"Integer",
     {{u"Units", 9}, {u"Value", 10}},
     {{u"Units", VT_BSTR}, {u"Value", VT_I4}},
     {{u"Units", StoredType::String}, {u"Value", StoredType::Integer}}},
    {"Real",
     {{u"Units", 9}, {u"Value", 10}},
     {{u"Units", VT_BSTR}, {u"Value", VT_R8}},
     {{u"Units", StoredType::String}, {u"Value", StoredType::Double}}},
    {"String", {{u"Value", 9}}, {{u"Value", VT_BSTR}}, {{u"Value", StoredType::String}}},
    {"APIReference",
     {{u"Value", 9}, {u"PublishedAPI", 10}},
     {{u"Value", VT_BSTR}, {u"PublishedAPI", VT_DISPATCH}},
     {{u"Value", StoredType::String}}},
    {"Structure", {{u"DataComponents", 9}}, {}, {}},
};

const std::vector<std::pair<const char16_t*, DISPID>> kCommonMembers = {
    {u"Name", 1},     {u"Description", 2},   {u"UsedInSession", 3}, {u"Type", 4},
    {u"ReadOnly", 5}, {u"HelpContextID", 6}, {u"HelpFilePath", 7},  {u"SoftwareModuleKey", 8},
};

class DataComponentKindTest : public DataComponentTest,
                              public ::testing::WithParamInterface<KindCase> {
 protected:
  ComPtr<IZelDataComponent> NewOne() { return NewComponent(*GetParam().clsid); }
  // Returns a reference into the static table, so it stays valid for the whole test. A kind added
  // to kKindCases without a row in kShapes ends in the throw, which fails the tests that ask for
  // its shape.
  const KindShape& Shape() const {
    for (const KindShape& shape : kShapes) {
      if (std::string(shape.label) == GetParam().label) return shape;
    }
    throw std::logic_error("no shape");
  }
  // A failed lookup is recorded but does not stop the test. The id then stays DISPID_UNKNOWN
  // unless the call wrote something, and that value matches no expected id, as those run from 1 to
  // 10.
  static DISPID IdOf(IDispatch* object, const char16_t* name) {
    Bstr text(name);
    LPOLESTR names[] = {text.get()};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(object->GetIDsOfNames(kNoInterface, names, 1, 0, &id), S_OK) << text.utf8();
    return id;
  }
};

TEST_P(DataComponentKindTest, NewComponentHasTheKindsDefaults) {
  auto component = NewOne();
  EXPECT_EQ(Read(component.get(), &IZelDataComponent::get_Type), GetParam().type);
  EXPECT_EQ(Read(component.get(), &IZelDataComponent::get_UsedInSession), GetParam().usedInSession);
  for (auto getter : {&IZelDataComponent::get_Name, &IZelDataComponent::get_Description,
                      &IZelDataComponent::get_HelpFilePath, &IZelDataComponent::get_SoftwareModuleKey}) {
    // An unset string reads as empty, not as the "<null>" that Read gives once a null string was
    // stored.
    EXPECT_EQ(Read(component.get(), getter), u"");
  }
  // Both start at -1 so that a getter returning S_OK without writing its result is noticed.
  VARIANT_BOOL readOnly = -1;
  LONG helpContext = -1;
  EXPECT_EQ(component->get_ReadOnly(&readOnly), S_OK);
  EXPECT_EQ(component->get_HelpContextID(&helpContext), S_OK);
  EXPECT_EQ(readOnly, 0);
  EXPECT_EQ(helpContext, 0);
}

TEST_P(DataComponentKindTest, KindMembersStartEmptyLateBound) {
  auto dispatch = NewOne().As<IDispatch>();
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  // The DISPID is looked up by name, as Value has different numbers in different kinds.
  for (const auto& [name, vt] : Shape().defaults) {
    VARIANT result{};
    ASSERT_EQ(dispatch->Invoke(IdOf(dispatch.get(), name), kNoInterface, 0, DISPATCH_PROPERTYGET,
                               &none, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.vt, vt);
    switch (vt) {
      case VT_BOOL: EXPECT_EQ(result.boolVal, 0); break;
      case VT_I4: EXPECT_EQ(result.lVal, 0); break;
      case VT_R8: EXPECT_EQ(result.dblVal, 0.0); break;
      // An empty string must come back as an allocated BSTR. SysStringLen gives 0 for null too, so
      // the pointer is checked separately.
      case VT_BSTR: EXPECT_EQ(SysStringLen(result.bstrVal), 0u); EXPECT_NE(result.bstrVal, nullptr); break;
      // Reached for VT_DISPATCH: a new API reference points to no published API.
      default: EXPECT_EQ(result.pdispVal, nullptr); break;
    }
    // Frees the string that a VT_BSTR result owns before the next property is read.
    VariantClear(&result);
  }
}

TEST_P(DataComponentKindTest, AnswersItsInterfacesAndTheMarshaler) {
  auto component = NewOne();
  ComPtr<IUnknown> own;
  EXPECT_EQ(component->QueryInterface(*GetParam().iid, own.put_void()), S_OK);
  EXPECT_TRUE(component.As<IDispatch>());
  EXPECT_TRUE(component.As<IMarshal>());
  auto support = component.As<ISupportErrorInfo>();
  ASSERT_TRUE(support);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(*GetParam().iid), S_OK);
  // Of the three interfaces asked about, just the kind's own claims error support; the shared base
  // interface gets S_FALSE although the component implements it.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZelDataComponent), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST_P(DataComponentKindTest, DispatchNamesHaveTheirDispids) {
  auto dispatch = NewOne().As<IDispatch>();
  auto members = kCommonMembers;
  members.insert(members.end(), Shape().members.begin(), Shape().members.end());
  for (const auto& [name, id] : members) EXPECT_EQ(IdOf(dispatch.get(), name), id);
}

TEST_P(DataComponentKindTest, DeclaresTheCommonPropertiesThenItsOwn) {
  auto component = NewOne();
  auto expected = kCommonStored;
  expected.insert(expected.end(), Shape().stored.begin(), Shape().stored.end());
  std::vector<std::pair<std::u16string_view, StoredType>> declared;
  for (const auto& property : cvplat::FacetOf<corvane::XMLSerialize>(component.get())->DeclareProperties())
    declared.emplace_back(property.element, property.type);
  // Comparing the vectors covers names, types, order and count, so an extra or moved property
  // fails as well.
  EXPECT_EQ(declared, expected);
}

TEST_P(DataComponentKindTest, GettersWithoutAResultLocationFail) {
  auto component = NewOne();
  // For a Real the expected text is "Corvane.ZelReal.1: get_Type failed.  Invalid pointer. ",
  // including the double blank in the middle and the one at the end.
  EXPECT_EQ(component->get_Type(nullptr), E_ZELCONFIG_INVALID_POINTER);
  ExpectRecord(GetParam().source, Failed(GetParam().source, u"get_Type", u"Invalid pointer. "));
  EXPECT_EQ(component->get_ReadOnly(nullptr), E_ZELCONFIG_INVALID_POINTER);
  ExpectRecord(GetParam().source, Failed(GetParam().source, u"get_ReadOnly", u"Invalid pointer. "));
}

TEST_P(DataComponentKindTest, PlainSettersStoreWhatTheyAreGiven) {
  auto component = NewOne();
  // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so reading 5 back shows that the value
  // is not normalised.
  EXPECT_EQ(component->put_ReadOnly(5), S_OK);
  EXPECT_EQ(component->put_HelpContextID(-7), S_OK);
  // Null is accepted and kept apart from the empty default, hence the "<null>" read back below.
  EXPECT_EQ(component->put_Description(nullptr), S_OK);
  EXPECT_EQ(component->put_HelpFilePath(nullptr), S_OK);
  VARIANT_BOOL readOnly = 0;
  LONG helpContext = 0;
  component->get_ReadOnly(&readOnly);
  component->get_HelpContextID(&helpContext);
  EXPECT_EQ(readOnly, 5);
  EXPECT_EQ(helpContext, -7);
  EXPECT_EQ(Read(component.get(), &IZelDataComponent::get_Description), u"<null>");
  EXPECT_EQ(Read(component.get(), &IZelDataComponent::get_HelpFilePath), u"<null>");
  EXPECT_EQ(component->put_Description(Bstr(u"d").get()), S_OK);
  EXPECT_EQ(Read(component.get(), &IZelDataComponent::get_Description), u"d");
}

INSTANTIATE_TEST_SUITE_P(AllKinds, DataComponentKindTest, ::testing::ValuesIn(kKindCases), KindName);

// --- the kind-specific setters --------------------------------------------------------------

TEST_F(DataComponentTest, ValuesAreStoredExactlyAsPassed) {
  auto boolean = NewComponent(CLSID_ZelBoolean).As<IZelBoolean>();
  auto integer = NewComponent(CLSID_ZelInteger).As<IZelInteger>();
  auto real = NewComponent(CLSID_ZelReal).As<IZelReal>();
  auto text = NewComponent(CLSID_ZelString).As<IZelString>();
  EXPECT_EQ(boolean->put_Value(1), S_OK);
  EXPECT_EQ(integer->put_Value(-42), S_OK);
  // Minus one eighth is exact in binary, which allows the plain equality check on the double.
  EXPECT_EQ(real->put_Value(-0.125), S_OK);
  EXPECT_EQ(text->put_Value(nullptr), S_OK);
  VARIANT_BOOL flag = 0;
  LONG number = 0;
  DOUBLE measured = 0;
  boolean->get_Value(&flag);
  integer->get_Value(&number);
  real->get_Value(&measured);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(number, -42);
  EXPECT_EQ(measured, -0.125);
  EXPECT_EQ(Read(text.get(), &IZelString::get_Value), u"<null>");
}

TEST_F(DataComponentTest, ValueGetterWithoutAResultLocationNamesGetValue) {
  auto real = NewComponent(CLSID_ZelReal).As<IZelReal>();
  EXPECT_EQ(real->get_Value(nullptr), E_ZELCONFIG_INVALID_POINTER);
  ExpectRecord(u"Corvane.ZelReal.1", Failed(u"Corvane.ZelReal.1", u"get_Value", u"Invalid pointer. "));
}

TEST_F(DataComponentTest, UnitsRefuseOnlyAnAbsentValue) {
  auto integer = NewComponent(CLSID_ZelInteger).As<IZelInteger>();
  auto real = NewComponent(CLSID_ZelReal).As<IZelReal>();
  EXPECT_EQ(integer->put_Units(nullptr), E_ZELCONFIG_INVALID_ARGUMENT);
  ExpectRecord(u"Corvane.ZelInteger.1", Failed(u"Corvane.ZelInteger.1", u"put_Units", u"Invalid argument.  "));
  EXPECT_EQ(real->put_Units(nullptr), E_ZELCONFIG_INVALID_ARGUMENT);
  ExpectRecord(u"Corvane.ZelReal.1", Failed(u"Corvane.ZelReal.1", u"put_Units", u"Invalid argument.  "));
  // V goes in first, so the empty string read afterwards must have come from the setter and is not
  // just the initial value.
  EXPECT_EQ(real->put_Units(Bstr(u"V").get()), S_OK);
  EXPECT_EQ(real->put_Units(Bstr(u"").get()), S_OK);
  EXPECT_EQ(Read(real.get(), &IZelReal::get_Units), u"");
  EXPECT_EQ(integer->put_Units(Bstr(u"Hz").get()), S_OK);
  EXPECT_EQ(Read(integer.get(), &IZelInteger::get_Units), u"Hz");
}

TEST_F(DataComponentTest, ApiReferenceValueRefusesNullAsAnInvalidPointer) {
  auto reference = NewComponent(CLSID_ZelAPIReference).As<IZelAPIReference>();
  // Storing v first shows that the refused null leaves the old value alone. ZelString accepts null
  // for its Value, and Units refuses it with a different code, E_ZELCONFIG_INVALID_ARGUMENT.
  EXPECT_EQ(reference->put_Value(Bstr(u"v").get()), S_OK);
  EXPECT_EQ(reference->put_Value(nullptr), E_ZELCONFIG_INVALID_POINTER);
  ExpectRecord(u"Corvane.ZelAPIReference.1",
               Failed(u"Corvane.ZelAPIReference.1", u"put_Value", u"Invalid pointer. "));
  EXPECT_EQ(Read(reference.get(), &IZelAPIReference::get_Value), u"v");
  EXPECT_EQ(reference->put_Value(Bstr(u"").get()), S_OK);
  EXPECT_EQ(Read(reference.get(), &IZelAPIReference::get_Value), u"");
}

}  // namespace
}  // namespace entries_testing
