// Published APIs and their collections: the composite key kept in step by all four setters, the
// composite-key Item and Remove, what global and local collections accept, and the referrers that
// block a removal from the store.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "entries/component_test_support.h"

namespace entries_testing {
namespace {

const std::u16string kApi = u"Corvane.ZelPublishedAPI.1";
const std::u16string kApis = u"Corvane.ZelPublishedAPICollection.1";
const std::u16string kAlreadyExists =
    u" already exists in the collection or it has already been owned by another collection. ";

class PublishedApiTest : public StoreTest {
 protected:
  // Name.Major.Minor.Type read through the getters.
  static std::u16string KeyOf(IZelPublishedAPI* api) {
    LONG major = 0;
    LONG minor = 0;
    api->get_MajorVersion(&major);
    api->get_MinorVersion(&minor);
    return corvane::PublishedApiKey(Read(api, &IZelPublishedAPI::get_Name), major, minor,
                                    Read(api, &IZelPublishedAPI::get_Type));
  }
  // The key of the API the collection finds under name/major/minor/type, or "<none>".
  static std::u16string Found(IZelPublishedAPICollection* apis, const char16_t* name, LONG major,
                              LONG minor, const char16_t* type) {
    ComPtr<IZelPublishedAPI> api;
    const HRESULT hr = apis->get_Item(Index(name), major, minor, Bstr(type).get(), api.put());
    testing_support::TakeErrorRecord();
    return SUCCEEDED(hr) ? KeyOf(api.get()) : u"<none>";
  }
  static HRESULT RemoveKey(IZelPublishedAPICollection* apis, const char16_t* name, LONG major,
                           LONG minor, const char16_t* type) {
    return apis->Remove(Index(name), major, minor, Bstr(type).get());
  }
};

TEST_F(PublishedApiTest, NewApiIsEmpty) {
  auto api = Create<IZelPublishedAPI>(CLSID_ZelPublishedAPI);
  EXPECT_EQ(KeyOf(api.get()), u".0.0.");
}

// Which setter calls ask the owners: an owner that refuses makes each request visible.
TEST_F(PublishedApiTest, OnlyChangesOfASetKeyAskTheOwners) {
  using Setter = std::function<HRESULT(IZelPublishedAPI*)>;
  struct Case {
    const char* label;
    Setter set;
    int requests;
    HRESULT result;
    const char16_t* after;
  };
  auto name = [](const char16_t* v) -> Setter { return [=](IZelPublishedAPI* a) { return a->put_Name(Bstr(v).get()); }; };
  auto type = [](const char16_t* v) -> Setter { return [=](IZelPublishedAPI* a) { return a->put_Type(Bstr(v).get()); }; };
  auto major = [](LONG v) -> Setter { return [=](IZelPublishedAPI* a) { return a->put_MajorVersion(v); }; };
  auto minor = [](LONG v) -> Setter { return [=](IZelPublishedAPI* a) { return a->put_MinorVersion(v); }; };
  const Case cases[] = {
      {"first name", name(u"Dmm"), 0, S_OK, u"Dmm.0.0."},
      {"first type", type(u"COM"), 0, S_OK, u".0.0.COM"},
      {"major version unchanged", major(0), 0, S_OK, u".0.0."},
      {"minor version unchanged", minor(0), 0, S_OK, u".0.0."},
      {"empty name", name(u""), 0, E_ZELCONFIG_INVALID_ARGUMENT, u".0.0."},
      {"absent type", type(nullptr), 0, E_ZELCONFIG_INVALID_ARGUMENT, u".0.0."},
      // A version change asks even an API that no collection holds; the refusal restores it.
      {"major version changed", major(-3), 1, E_ZELCONFIG_ALREADY_EXIST, u".0.0."},
      {"minor version changed", minor(2), 1, E_ZELCONFIG_ALREADY_EXIST, u".0.0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto api = Create<IZelPublishedAPI>(CLSID_ZelPublishedAPI);
    RefusingOwner owner;
    auto* part = cvplat::FacetOf<corvane::ZelCollElement>(api.get());
    part->AddOwner(&owner);
    EXPECT_EQ(c.set(api.get()), c.result);
    part->RemoveOwner(&owner);
    EXPECT_EQ(owner.requests, c.requests);
    EXPECT_EQ(KeyOf(api.get()), c.after);
    testing_support::TakeErrorRecord();
  }
}

struct RekeyCase {
  const char* label;
  std::function<HRESULT(IZelPublishedAPI*)> set;
  const char16_t* operation;
  const char16_t* newKey;
  // The API that holds the new key when the change is refused.
  const char16_t* name;
  LONG major;
  LONG minor;
  const char16_t* type;
};

class PublishedApiRekeyTest : public PublishedApiTest,
                              public ::testing::WithParamInterface<RekeyCase> {};

// Dmm.4.1.COM in the store: the change is refused while another API holds the new key (the old
// value comes back and the store still finds the API under its old key), and re-keys it once the
// key is free.
TEST_P(PublishedApiRekeyTest, EverySetterKeepsTheStoreKeyInStep) {
  const RekeyCase& c = GetParam();
  auto apis = Apis();
  auto api = NewApi(u"Dmm", 4, 1, u"COM");
  auto blocker = NewApi(c.name, c.major, c.minor, c.type);
  ASSERT_EQ(apis->Add(api.get()), S_OK);
  ASSERT_EQ(apis->Add(blocker.get()), S_OK);

  EXPECT_EQ(c.set(api.get()), E_ZELCONFIG_ALREADY_EXIST);
  ExpectRecord(kApi, kApi + u": " + c.operation + u" failed.  " + c.newKey + kAlreadyExists);
  EXPECT_EQ(KeyOf(api.get()), u"Dmm.4.1.COM");
  EXPECT_EQ(Found(apis.get(), u"Dmm", 4, 1, u"COM"), u"Dmm.4.1.COM");

  ASSERT_EQ(RemoveKey(apis.get(), c.name, c.major, c.minor, c.type), S_OK);
  EXPECT_EQ(c.set(api.get()), S_OK);
  EXPECT_EQ(KeyOf(api.get()), c.newKey);
  EXPECT_EQ(Found(apis.get(), c.name, c.major, c.minor, c.type), c.newKey);
  EXPECT_EQ(Found(apis.get(), u"Dmm", 4, 1, u"COM"), u"<none>");
}

INSTANTIATE_TEST_SUITE_P(
    Setters, PublishedApiRekeyTest,
    ::testing::Values(
        RekeyCase{"Name", [](IZelPublishedAPI* a) { return a->put_Name(Bstr(u"Scope").get()); },
                  u"put_Name", u"Scope.4.1.COM", u"Scope", 4, 1, u"COM"},
        RekeyCase{"MajorVersion", [](IZelPublishedAPI* a) { return a->put_MajorVersion(5); },
                  u"put_MajorVersion", u"Dmm.5.1.COM", u"Dmm", 5, 1, u"COM"},
        RekeyCase{"NegativeMajorVersion", [](IZelPublishedAPI* a) { return a->put_MajorVersion(-1); },
                  u"put_MajorVersion", u"Dmm.-1.1.COM", u"Dmm", -1, 1, u"COM"},
        RekeyCase{"MinorVersion", [](IZelPublishedAPI* a) { return a->put_MinorVersion(2); },
                  u"put_MinorVersion", u"Dmm.4.2.COM", u"Dmm", 4, 2, u"COM"},
        RekeyCase{"Type", [](IZelPublishedAPI* a) { return a->put_Type(Bstr(u"NET").get()); },
                  u"put_Type", u"Dmm.4.1.NET", u"Dmm", 4, 1, u"NET"}),
    [](const ::testing::TestParamInfo<RekeyCase>& info) { return std::string(info.param.label); });

TEST_F(PublishedApiTest, ItemCombinesAStringIndexIntoTheCompositeKey) {
  auto apis = Apis();
  auto api = NewApi(u"Dmm", 1, 0, u"COM");
  ASSERT_EQ(apis->Add(api.get()), S_OK);
  EXPECT_EQ(Found(apis.get(), u"Dmm", 1, 0, u"COM"), u"Dmm.1.0.COM");

  ComPtr<IZelPublishedAPI> found;
  EXPECT_EQ(apis->get_Item(Index(u"Dmm"), 1, 0, Bstr(u"NET").get(), found.put()), E_ZELCONFIG_NOT_EXIST);
  ExpectRecord(kApis, kApis + u": get_Item failed.  Dmm.1.0.NET does not exist in the collection. ");

  // A position ignores the other inputs.
  EXPECT_EQ(apis->get_Item(Index(1), 9, 9, Bstr(u"NET").get(), found.put()), S_OK);
  EXPECT_EQ(found.get(), api.get());
}

// Late-bound callers pass Item's and Remove's four inputs (in reverse order, as dispatch does).
TEST_F(PublishedApiTest, ItemAndRemoveTakeTheirFourInputsLateBound) {
  auto apis = Apis();
  auto api = NewApi(u"Dmm", 1, 0, u"COM");
  ASSERT_EQ(apis->Add(api.get()), S_OK);
  auto dispatch = apis.As<IDispatch>();
  VARIANT inputs[4] = {};
  inputs[0].vt = VT_BSTR;
  inputs[0].bstrVal = SysAllocString(u"COM");
  inputs[1].vt = VT_I4;
  inputs[1].lVal = 0;
  inputs[2].vt = VT_I4;
  inputs[2].lVal = 1;
  inputs[3].vt = VT_BSTR;
  inputs[3].bstrVal = SysAllocString(u"Dmm");
  DISPPARAMS params{inputs, nullptr, 4, 0};
  const IID none{};
  VARIANT result{};
  ASSERT_EQ(dispatch->Invoke(0, none, 0, DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(result.vt, VT_DISPATCH);
  EXPECT_EQ(KeyOf(ComPtr<IDispatch>::Adopt(result.pdispVal).As<IZelPublishedAPI>().get()), u"Dmm.1.0.COM");
  EXPECT_EQ(dispatch->Invoke(3, none, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  LONG count = -1;
  apis->get_Count(&count);
  EXPECT_EQ(count, 0);
  for (VARIANT& input : inputs) VariantClear(&input);
}

// A scripting caller may pass only the index: the versions and type then read as 0, 0 and "",
// whether left out or passed as "missing". More than four inputs, or none, is a count error.
TEST_F(PublishedApiTest, LateBoundItemAndRemoveTakeTheVersionsAndTypeAsOptional) {
  auto apis = Apis();
  ASSERT_EQ(apis->Add(NewApi(u"Dmm", 1, 0, u"COM").get()), S_OK);
  ASSERT_EQ(apis->Add(NewApi(u"Scope", 2, 0, u"NET").get()), S_OK);
  auto dispatch = apis.As<IDispatch>();
  const IID none{};
  auto call = [&](WORD kind, DISPID id, std::vector<VARIANT> reversed, VARIANT* result) {
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO exception{};
    const HRESULT hr = dispatch->Invoke(id, none, 0, kind, &params, result, &exception, nullptr);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    return hr;
  };
  VARIANT position{};
  position.vt = VT_I4;
  position.lVal = 2;
  VARIANT missing{};
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  VARIANT result{};
  ASSERT_EQ(call(DISPATCH_PROPERTYGET, 0, {position}, &result), S_OK);
  EXPECT_EQ(KeyOf(ComPtr<IDispatch>::Adopt(result.pdispVal).As<IZelPublishedAPI>().get()), u"Scope.2.0.NET");
  ASSERT_EQ(call(DISPATCH_PROPERTYGET, 0, {missing, missing, position}, &result), S_OK);
  VariantClear(&result);

  // By name alone the key is Name.0.0. (no such API here), reported as the store reports it.
  Bstr name(u"Dmm");
  VARIANT byName{};
  byName.vt = VT_BSTR;
  byName.bstrVal = name.get();
  EXPECT_EQ(call(DISPATCH_PROPERTYGET, 0, {byName}, &result), DISP_E_EXCEPTION);
  EXPECT_EQ(call(DISPATCH_PROPERTYGET, 0, {}, &result), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(call(DISPATCH_PROPERTYGET, 0, {position, position, position, position, position}, &result),
            DISP_E_BADPARAMCOUNT);

  VARIANT first{};
  first.vt = VT_I4;
  first.lVal = 1;
  EXPECT_EQ(call(DISPATCH_METHOD, 3, {first}, nullptr), S_OK);
  LONG count = -1;
  apis->get_Count(&count);
  EXPECT_EQ(count, 1);
}

TEST_F(PublishedApiTest, AddRefusesAnApiWithoutAType) {
  auto apis = Apis();
  auto api = NewApi(u"Dmm", 1, 0, nullptr);
  EXPECT_EQ(apis->Add(api.get()), E_ZELCONFIG_INVALID_ARGUMENT);
  ExpectRecord(kApis, kApis + u": Add failed.  Invalid argument. The Type property of the "
                              u"ZelPublishedAPI can not be empty. ");
  LONG count = -1;
  apis->get_Count(&count);
  EXPECT_EQ(count, 0);
}

TEST_F(PublishedApiTest, LocalCollectionTakesOnlyApisOfItsStore) {
  auto local = LocalApis();
  auto stray = NewApi(u"Dmm", 1, 0, u"COM");
  EXPECT_EQ(local->Add(stray.get()), E_ZELCONFIG_NOT_IN_GLOBAL);
  ExpectRecord(kApis, kApis + u": Add failed.  Dmm.1.0.COM does not exist in the global collection "
                              u"or the object is not the same as in the global collection. ");

  auto other = Create<IZelConfigStore>(CLSID_ZelConfigStore);
  ComPtr<IZelPublishedAPICollection> otherApis;
  ASSERT_EQ(other->get_PublishedAPIs(otherApis.put()), S_OK);
  ASSERT_EQ(otherApis->Add(stray.get()), S_OK);
  EXPECT_EQ(local->Add(stray.get()), E_ZELCONFIG_ALREADY_EXIST);
  ExpectRecord(kApis, kApis + u": Add failed.  Dmm.1.0.COM" + kAlreadyExists);

  auto own = NewApi(u"Dmm", 1, 0, u"COM");
  ASSERT_EQ(Apis()->Add(own.get()), S_OK);
  EXPECT_EQ(local->Add(own.get()), S_OK);
}

TEST_F(PublishedApiTest, ALocalCollectionOfTheStoreBlocksRemovalFromTheStore) {
  auto apis = Apis();
  auto local = LocalApis();
  auto api = NewApi(u"Dmm", 1, 0, u"COM");
  ASSERT_EQ(apis->Add(api.get()), S_OK);
  ASSERT_EQ(local->Add(api.get()), S_OK);

  EXPECT_EQ(RemoveKey(apis.get(), u"Dmm", 1, 0, u"COM"), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
  ExpectRecord(kApis, kApis + u": Remove failed.  The element can not be removed from the global "
                              u"collection when it is referenced in the local collections. ");
  EXPECT_EQ(apis->Remove(Index(1), 0, 0, nullptr), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
  testing_support::TakeErrorRecord();

  ASSERT_EQ(RemoveKey(local.get(), u"Dmm", 1, 0, u"COM"), S_OK);
  EXPECT_EQ(StoreOf(api.get()), Store());  // a local collection leaves the store link alone
  ASSERT_EQ(RemoveKey(apis.get(), u"Dmm", 1, 0, u"COM"), S_OK);
  EXPECT_EQ(StoreOf(api.get()), nullptr);
}

TEST_F(PublishedApiTest, RemovalPositionsOutsideTheCollectionAreInvalidArguments) {
  auto apis = Apis();
  auto api = NewApi(u"Dmm", 1, 0, u"COM");
  ASSERT_EQ(apis->Add(api.get()), S_OK);
  for (LONG position : {0, 2}) {
    EXPECT_EQ(apis->Remove(Index(position), 0, 0, nullptr), E_ZELCONFIG_INVALID_ARGUMENT);
    ExpectRecord(kApis, kApis + u": Remove failed.  Invalid argument.  ");
  }
  EXPECT_EQ(RemoveKey(apis.get(), u"Dmm", 1, 0, u"NET"), E_ZELCONFIG_NOT_EXIST);
  ExpectRecord(kApis, kApis + u": Remove failed.  Dmm.1.0.NET does not exist in the collection. ");
}

// The store refuses the new key while the local collection would take it: afterwards both find
// the API under its old key only.
TEST_F(PublishedApiTest, ARefusedRenameLeavesEveryCollectionWithTheOldKey) {
  auto apis = Apis();
  auto local = LocalApis();
  auto api = NewApi(u"Dmm", 4, 1, u"COM");
  auto taken = NewApi(u"Dmm", 5, 1, u"COM");
  ASSERT_EQ(apis->Add(api.get()), S_OK);
  ASSERT_EQ(apis->Add(taken.get()), S_OK);
  ASSERT_EQ(local->Add(api.get()), S_OK);

  EXPECT_EQ(api->put_MajorVersion(5), E_ZELCONFIG_ALREADY_EXIST);
  ExpectRecord(kApi, kApi + u": put_MajorVersion failed.  Dmm.5.1.COM" + kAlreadyExists);
  LONG major = 0;
  api->get_MajorVersion(&major);
  EXPECT_EQ(major, 4);
  for (IZelPublishedAPICollection* collection : {apis.get(), local.get()}) {
    EXPECT_EQ(Found(collection, u"Dmm", 4, 1, u"COM"), u"Dmm.4.1.COM");
  }
  EXPECT_EQ(Found(local.get(), u"Dmm", 5, 1, u"COM"), u"<none>");

  // Both follow a change they all accept.
  EXPECT_EQ(api->put_MinorVersion(7), S_OK);
  for (IZelPublishedAPICollection* collection : {apis.get(), local.get()}) {
    EXPECT_EQ(Found(collection, u"Dmm", 4, 7, u"COM"), u"Dmm.4.7.COM");
  }
}

// A local collection released while its API lives on must not stay in the API's referrer list.
TEST_F(PublishedApiTest, AReleasedLocalCollectionNoLongerBlocksRemoval) {
  auto apis = Apis();
  auto api = NewApi(u"Dmm", 1, 0, u"COM");
  ASSERT_EQ(apis->Add(api.get()), S_OK);
  ASSERT_EQ(LocalApis()->Add(api.get()), S_OK);  // the local collection goes at once
  EXPECT_EQ(RemoveKey(apis.get(), u"Dmm", 1, 0, u"COM"), S_OK);
}

// The store's end releases its assets and APIs, also when a client still holds a collection and
// a local collection still holds an API (the fixture checks that nothing is left alive).
TEST_F(PublishedApiTest, ReleasingTheStoreReleasesItsEntries) {
  auto local = LocalApis();
  auto apis = Apis();
  {
    auto api = NewApi(u"Dmm", 1, 0, u"COM");
    auto asset = NewAsset(u"Bench");
    ASSERT_EQ(apis->Add(api.get()), S_OK);
    ASSERT_EQ(local->Add(api.get()), S_OK);
    ASSERT_EQ(Assets()->Add(asset.get()), S_OK);
  }
  store_.reset();
  LONG count = -1;
  EXPECT_EQ(apis->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(StoreOf(apis.get()), nullptr);
  EXPECT_EQ(local->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace entries_testing
