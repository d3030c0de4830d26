// Data components in tests: the six kinds as a table, factories for components, collections and
// structures, a published API of the test's store, and the error texts of the data-component rules.
#pragma once

#include <gtest/gtest.h>

#include <corvane/corvane.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>
#include <platform/object.h>

#include <string>

#include "entries/component_test_support.h"
#include "entries/data_component_collection.h"
#include "entries/structure.h"

namespace entries_testing {

struct KindCase {
  const char* label;
  const CLSID* clsid;
  const IID* iid;
  const char16_t* source;  // the ProgID every failure of the kind names
  const char16_t* type;
  const char16_t* usedInSession;  // the default
};

inline const KindCase kKindCases[] = {
    {"Boolean", &CLSID_ZelBoolean, &IID_IZelBoolean, u"Corvane.ZelBoolean.1", u"Boolean", u"None"},
    {"Integer", &CLSID_ZelInteger, &IID_IZelInteger, u"Corvane.ZelInteger.1", u"Integer", u"None"},
    {"Real", &CLSID_ZelReal, &IID_IZelReal, u"Corvane.ZelReal.1", u"Real", u"None"},
    {"String", &CLSID_ZelString, &IID_IZelString, u"Corvane.ZelString.1", u"String", u"None"},
    {"APIReference", &CLSID_ZelAPIReference, &IID_IZelAPIReference, u"Corvane.ZelAPIReference.1",
     u"APIReference", u"Optional"},
    {"Structure", &CLSID_ZelStructure, &IID_IZelStructure, u"Corvane.ZelStructure.1", u"Structure",
     u"None"},
};

inline std::string KindName(const ::testing::TestParamInfo<KindCase>& info) {
  return info.param.label;
}

inline const std::u16string kCollectionSource = u"Corvane.ZelDataComponentCollection.1";
inline const std::u16string kAlreadyExistsText =
    u" already exists in the collection or it has already been owned by another collection. ";
inline const std::u16string kInvalidArgumentText = u"Invalid argument. ";
inline const std::u16string kInvalidDataComponentText =
    u"The data component is not a valid data component. ";

// "<source>: <operation> failed.  <text>" as ReportError composes it.
inline std::u16string Failed(const std::u16string& source, const std::u16string& operation,
                             const std::u16string& text) {
  return source + u": " + operation + u" failed.  " + text;
}

inline ComPtr<IZelDataComponent> NewComponent(REFCLSID clsid, const char16_t* name = nullptr) {
  ComPtr<IZelDataComponent> component;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IZelDataComponent,
                             component.put_void()),
            S_OK);
  if (component && name) {
    EXPECT_EQ(component->put_Name(Bstr(name).get()), S_OK);
  }
  return component;
}

inline ComPtr<IZelDataComponentCollection> NewCollection(LONG ownerKind = 0) {
  auto collection = Create<IZelDataComponentCollection>(CLSID_ZelDataComponentCollection);
  if (collection) cvplat::FacetOf<corvane::ZelDataComponentCollection>(collection.get())->SetOwnerKind(ownerKind);
  return collection;
}

inline ComPtr<IZelDataComponentCollection> MembersOf(IZelDataComponent* structure) {
  ComPtr<IZelDataComponentCollection> members;
  EXPECT_EQ(cvplat::ComPtr<IZelDataComponent>(structure).As<IZelStructure>()->get_DataComponents(
                members.put()),
            S_OK);
  return members;
}

// A structure named name whose first member is a string named memberName.
inline ComPtr<IZelDataComponent> NewStructure(const char16_t* name, const char16_t* memberName) {
  auto structure = NewComponent(CLSID_ZelStructure, name);
  EXPECT_EQ(MembersOf(structure.get())->Add(NewComponent(CLSID_ZelString, memberName).get()), S_OK);
  return structure;
}

inline corvane::ZelDataComponentBase* PartOf(IUnknown* component) {
  return cvplat::FacetOf<corvane::ZelDataComponentBase>(component);
}

inline LONG CountOf(IZelDataComponentCollection* collection) {
  LONG count = -1;
  EXPECT_EQ(collection->get_Count(&count), S_OK);
  return count;
}

// Writes a string property straight into its field, as the store reader does (no setter rules).
inline void StoreDirectly(IUnknown* object, std::u16string_view element, const char16_t* value) {
  auto* stored = cvplat::FacetOf<corvane::XMLSerialize>(object);
  ASSERT_NE(stored, nullptr);
  for (const corvane::StoredProperty& property : stored->DeclareProperties()) {
    if (property.element == element) {
      *static_cast<Bstr*>(property.field(stored)) = Bstr(value);
      return;
    }
  }
  FAIL() << "no stored property";
}

class DataComponentTest : public StoreTest {
 public:
  // A published API in the test's store.
  ComPtr<IZelPublishedAPI> StoredApi(const char16_t* name = u"Dmm") {
    auto api = NewApi(name, 1, 0, u"COM");
    EXPECT_EQ(Apis()->Add(api.get()), S_OK);
    return api;
  }
  // An API reference pointing to a published API of the test's store.
  ComPtr<IZelDataComponent> NewReference(const char16_t* name, IZelPublishedAPI* api) {
    auto reference = NewComponent(CLSID_ZelAPIReference, name);
    EXPECT_EQ(reference.As<IZelAPIReference>()->putref_PublishedAPI(api), S_OK);
    return reference;
  }
  // A collection of owner kind ownerKind that belongs to the test's store.
  ComPtr<IZelDataComponentCollection> StoreCollection(LONG ownerKind) {
    auto collection = NewCollection(ownerKind);
    cvplat::FacetOf<corvane::ZelDataComponentCollection>(collection.get())
        ->SetStore(cvplat::FacetOf<corvane::ZelCSComponentBase>(Apis().get())->Store());
    return collection;
  }
};

}  // namespace entries_testing
