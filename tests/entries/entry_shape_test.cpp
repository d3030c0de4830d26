// What every entry class of this family shows the platform: dispatch names and DISPIDs, late-bound
// calls, error support for the primary interface only, the free-threaded marshaler, and the
// stored-property table reaching the right fields.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "entries/component_test_support.h"
#include "persistence/xml_serialize.h"

namespace entries_testing {
namespace {

// Runs the same four checks over three entry classes described by rows of kCases. Each test
// creates a fresh object and compares it with its row: name lookup, a late-bound write and read of
// Name, the interfaces it answers, and the stored-property table. For the last one the row's fill
// function sets values through the typed interface, and the test then reads them from the fields
// the table points to. A new class needs just another row.
const IID kNoInterface{};

struct Stored {
  const char16_t* element;
  corvane::StoredType type;
  const char16_t* value;  // integers in decimal
};

struct ShapeCase {
  const char* label;
  CLSID clsid;
  IID primary;
  std::vector<std::pair<const char16_t*, DISPID>> members;
  // Differs between the classes: 1 for the hardware asset, 0 for the published API and the logical
  // name.
  DISPID nameId;
  // Gives every stored property a value of its own.
  std::function<void(IUnknown*)> fill;
  std::vector<Stored> stored;
};

// The result holds a reference of its own, so it may be taken from a temporary such as
// NewObject(). A failed query is recorded as a test failure without stopping the test.
template <class I>
ComPtr<I> As(IUnknown* object) {
  ComPtr<I> result;
  EXPECT_EQ(object->QueryInterface(cvplat::InterfaceTraits<I>::iid(), result.put_void()), S_OK);
  return result;
}

// The values within a row differ from each other, so a table entry wired to the wrong field shows
// up. DataComponents and Session are dispatch members with no stored entry, so they are missing
// from the stored lists.
const ShapeCase kCases[] = {
    {"HardwareAsset",
     CLSID_ZelHardwareAsset,
     IID_IZelHardwareAsset,
     {{u"Name", 1}, {u"Description", 2}, {u"IOResourceDescriptor", 3}, {u"DataComponents", 4}},
     1,
     [](IUnknown* object) {
       auto asset = As<IZelHardwareAsset>(object);
       asset->put_Name(Bstr(u"N").get());
       asset->put_Description(Bstr(u"D").get());
       asset->put_IOResourceDescriptor(Bstr(u"IO").get());
     },
     {{u"Name", corvane::StoredType::String, u"N"},
      {u"Description", corvane::StoredType::String, u"D"},
      {u"IOResourceDescriptor", corvane::StoredType::String, u"IO"}}},
    {"PublishedAPI",
     CLSID_ZelPublishedAPI,
     IID_IZelPublishedAPI,
     {{u"Name", 0}, {u"MajorVersion", 1}, {u"MinorVersion", 2}, {u"Type", 3}},
     0,
     [](IUnknown* object) {
       // The setters' results are not checked here; a value that was not stored shows up when the
       // fields are compared.
       auto api = As<IZelPublishedAPI>(object);
       api->put_Name(Bstr(u"N").get());
       api->put_MajorVersion(7);
       api->put_MinorVersion(-8);
       api->put_Type(Bstr(u"T").get());
     },
     {{u"Name", corvane::StoredType::String, u"N"},
      {u"MajorVersion", corvane::StoredType::Integer, u"7"},
      {u"MinorVersion", corvane::StoredType::Integer, u"-8"},
      {u"Type", corvane::StoredType::String, u"T"}}},
    {"LogicalName",
     CLSID_ZelLogicalName,
     IID_IZelLogicalName,
     {{u"Name", 0}, {u"Description", 1}, {u"Session", 2}},
     0,
     [](IUnknown* object) {
       auto name = As<IZelLogicalName>(object);
       name->put_Name(Bstr(u"N").get());
       name->put_Description(Bstr(u"D").get());
     },
     {{u"Name", corvane::StoredType::String, u"N"},
      {u"Description", corvane::StoredType::String, u"D"}}},
};

class EntryShapeTest : public StoreTest, public ::testing::WithParamInterface<ShapeCase> {
 protected:
  ComPtr<IUnknown> NewObject() { return Create<IUnknown>(GetParam().clsid); }
};

TEST_P(EntryShapeTest, DispatchNamesHaveTheirDispids) {
  auto dispatch = As<IDispatch>(NewObject().get());
  for (const auto& [name, id] : GetParam().members) {
    Bstr text(name);
    LPOLESTR names[] = {text.get()};
    DISPID found = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(kNoInterface, names, 1, 0, &found), S_OK) << text.utf8();
    EXPECT_EQ(found, id) << text.utf8();
  }
}

TEST_P(EntryShapeTest, NameCanBeSetAndReadLateBound) {
  auto dispatch = As<IDispatch>(NewObject().get());
  VARIANT value{};
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(u"Late");
  // A property put must pass its new value as a named argument with this DISPID, hence one
  // argument and one named argument below.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS put{&value, &putId, 1, 1};
  EXPECT_EQ(dispatch->Invoke(GetParam().nameId, kNoInterface, 0, DISPATCH_PROPERTYPUT, &put, nullptr,
                             nullptr, nullptr),
            S_OK);
  VariantClear(&value);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result{};
  ASSERT_EQ(dispatch->Invoke(GetParam().nameId, kNoInterface, 0, DISPATCH_PROPERTYGET, &none, &result,
                             nullptr, nullptr),
            S_OK);
  // Stops the test before the union is read as a string it may not hold.
  ASSERT_EQ(result.vt, VT_BSTR);
  // Adopt takes over the returned string and frees it, so this result needs no VariantClear.
  EXPECT_EQ(Bstr::Adopt(result.bstrVal).utf8(), "Late");
}

TEST_P(EntryShapeTest, ErrorSupportAndMarshalerAreThere) {
  auto object = NewObject();
  auto support = As<ISupportErrorInfo>(object.get());
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(GetParam().primary), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_TRUE(As<IMarshal>(object.get()));
}

TEST_P(EntryShapeTest, StoredPropertiesReachTheirFields) {
  auto object = NewObject();
  GetParam().fill(object.get());
  auto* stored = cvplat::FacetOf<corvane::XMLSerialize>(object.get());
  ASSERT_NE(stored, nullptr);
  const auto table = stored->DeclareProperties();
  // Must be an assertion that ends the test, because the loop uses the table's index on the
  // expected list too.
  ASSERT_EQ(table.size(), GetParam().stored.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Stored& expected = GetParam().stored[i];
    EXPECT_EQ(table[i].element, expected.element);
    EXPECT_EQ(table[i].type, expected.type);
    // The accessor returns an untyped pointer, so the declared type decides the cast: Bstr for
    // String and LONG for anything else. That fits these rows, which hold strings and integers; a
    // Boolean or Double row would need a branch of its own. For MinorVersion the LONG -8 becomes
    // "-8" and is compared as text.
    void* field = table[i].field(stored);
    const std::u16string actual =
        table[i].type == corvane::StoredType::String
            ? std::u16string(static_cast<Bstr*>(field)->view())
            : corvane::DecimalText(*static_cast<LONG*>(field));
    EXPECT_EQ(actual, expected.value);
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, EntryShapeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                           // The label becomes part of the test name, so it must be unique and
                           // consist of letters, digits or underscores.
                           return std::string(info.param.label);
                         });

}  // namespace
}  // namespace entries_testing
