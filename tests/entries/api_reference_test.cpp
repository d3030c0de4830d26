// API references: which published APIs putref_PublishedAPI takes, and the referrer bookkeeping
// that keeps a referenced API in the store's collection until the reference lets go.
#include <gtest/gtest.h>

#include <string>

#include "entries/data_component_test_support.h"
#include "entries/published_api.h"

namespace entries_testing {
namespace {

// Runs putref_PublishedAPI against null, foreign, storeless and other-store APIs, then follows the
// referrer list of the APIs that were accepted. An accepted API lists the reference as a referrer.
// Once the reference sits in one of the store's component collections, that entry also blocks
// removing the API from the store. Refusals are checked by code and error text, and most also by
// reading the target back. The fixture's destructor compares live object counts, so a reference
// that failed to let go of its API would show there.
const std::u16string kSource = u"Corvane.ZelAPIReference.1";
const std::u16string kNotInGlobal =
    u" does not exist in the global collection or the object is not the same as in the global "
    u"collection. ";

// A published API that is not one of this library's objects.
class ForeignApi final : public cvplat::AutomationObject<ForeignApi, IZelPublishedAPI> {
 public:
  static constexpr IID kFacetId = {0x5EE71003, 0, 0, {3, 3, 3, 3, 3, 3, 3, 3}};
  // No accessor yields data, so the object offers nothing beyond the interface itself.
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_MajorVersion(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MajorVersion(LONG) override { return E_NOTIMPL; }
  HRESULT get_MinorVersion(LONG*) override { return E_NOTIMPL; }
  HRESULT put_MinorVersion(LONG) override { return E_NOTIMPL; }
  HRESULT get_Type(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Type(BSTR) override { return E_NOTIMPL; }
};

class ApiReferenceTest : public DataComponentTest {
 protected:
  ComPtr<IZelAPIReference> NewUnset() { return NewComponent(CLSID_ZelAPIReference, u"R").As<IZelAPIReference>(); }
  // The getter must return S_OK even when no API is set, so a null result means "unset" and not a
  // failed read.
  static ComPtr<IZelPublishedAPI> Target(IZelAPIReference* reference) {
    ComPtr<IZelPublishedAPI> api;
    EXPECT_EQ(reference->get_PublishedAPI(api.put()), S_OK);
    return api;
  }
  // The pointer is not owned; the caller's ComPtr has to keep the API alive while it is used.
  static corvane::ZelPublishedAPI* ApiPart(IZelPublishedAPI* api) {
    return cvplat::FacetOf<corvane::ZelPublishedAPI>(api);
  }
  // Version 1.0 and type COM are fixed, so this only finds APIs stored under that key, as those
  // from StoredApi are.
  HRESULT RemoveApi(const char16_t* name) {
    return Apis()->Remove(Index(name), 1, 0, Bstr(u"COM").get());
  }
};

TEST_F(ApiReferenceTest, RefusesNoApiAndForeignObjects) {
  auto reference = NewUnset();
  EXPECT_EQ(reference->putref_PublishedAPI(nullptr), E_ZELCONFIG_INVALID_ARGUMENT);
  ExpectRecord(kSource, Failed(kSource, u"putref_PublishedAPI", u"Invalid argument.  "));

  ComPtr<IZelPublishedAPI> foreign;
  ASSERT_EQ(cvplat::CreateObject<ForeignApi>(nullptr, IID_IZelPublishedAPI, foreign.put_void()), S_OK);
  EXPECT_EQ(reference->putref_PublishedAPI(foreign.get()), E_ZELCONFIG_UNEXPECTED);
  ExpectRecord(kSource, Failed(kSource, u"putref_PublishedAPI", u"Unexpected error."));
  // Neither refused call may leave a target behind.
  EXPECT_FALSE(Target(reference.get()));
}

TEST_F(ApiReferenceTest, AnApiOfNoStoreIsNamedByItsKeyWithTheLastDot) {
  auto reference = NewUnset();
  // With a null type NewApi never calls put_Type, so the type part of the key is empty and the
  // text reads "Dmm.1.0." with the dot still there.
  auto loose = NewApi(u"Dmm", 1, 0, nullptr);
  EXPECT_EQ(reference->putref_PublishedAPI(loose.get()), E_ZELCONFIG_NOT_IN_GLOBAL);
  ExpectRecord(kSource, Failed(kSource, u"putref_PublishedAPI", u"Dmm.1.0." + kNotInGlobal));
  EXPECT_FALSE(Target(reference.get()));
}

TEST_F(ApiReferenceTest, OnlyAReferenceOfAStoreIsBoundToThatStoresApis) {
  ComPtr<IZelConfigStore> otherStore;
  ASSERT_EQ(CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore,
                             otherStore.put_void()),
            S_OK);
  ComPtr<IZelPublishedAPICollection> otherApis;
  ASSERT_EQ(otherStore->get_PublishedAPIs(otherApis.put()), S_OK);
  auto foreignStoreApi = NewApi(u"Scope", 2, 1, u"NET");
  ASSERT_EQ(otherApis->Add(foreignStoreApi.get()), S_OK);

  // Outside any store a reference takes an API of any store.
  EXPECT_EQ(NewUnset()->putref_PublishedAPI(foreignStoreApi.get()), S_OK);

  auto own = StoredApi();
  auto reference = NewReference(u"R", own.get());
  auto components = StoreCollection(3);
  ASSERT_EQ(components->Add(reference.get()), S_OK);
  auto typed = reference.As<IZelAPIReference>();
  // This API was accepted a moment ago by a reference outside any store. Joining the store's
  // collection is what makes it unacceptable here.
  EXPECT_EQ(typed->putref_PublishedAPI(foreignStoreApi.get()), E_ZELCONFIG_NOT_IN_GLOBAL);
  ExpectRecord(kSource, Failed(kSource, u"putref_PublishedAPI", u"Scope.2.1.NET" + kNotInGlobal));
  // A refused change keeps the old target and must not list the reference with the refused API.
  EXPECT_EQ(Target(typed.get()).get(), own.get());
  EXPECT_FALSE(ApiPart(foreignStoreApi.get())->HasReferrer(PartOf(reference.get())));
}

TEST_F(ApiReferenceTest, SettingTheSameApiAgainRecordsTheReferenceOnce) {
  auto api = StoredApi();
  auto reference = NewReference(u"R", api.get());
  // Counted after NewReference has already set the API, so setting it again must leave the number
  // unchanged, neither one higher nor one lower.
  const std::size_t referrers = ApiPart(api.get())->ReferrerCount();
  EXPECT_EQ(reference.As<IZelAPIReference>()->putref_PublishedAPI(api.get()), S_OK);
  EXPECT_EQ(ApiPart(api.get())->ReferrerCount(), referrers);
  EXPECT_TRUE(ApiPart(api.get())->HasReferrer(PartOf(reference.get())));
}

TEST_F(ApiReferenceTest, AReferenceOfTheStoreKeepsItsApiInTheStore) {
  auto first = StoredApi(u"First");
  auto second = StoredApi(u"Second");
  auto reference = NewReference(u"R", first.get());
  auto components = StoreCollection(3);
  ASSERT_EQ(components->Add(reference.get()), S_OK);

  EXPECT_EQ(RemoveApi(u"First"), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
  // The expected refusal leaves an error record; taking it keeps it from being read as the result
  // of a later call.
  testing_support::TakeErrorRecord();
  // Re-pointed, the reference lets go of the first API and holds on to the second.
  ASSERT_EQ(reference.As<IZelAPIReference>()->putref_PublishedAPI(second.get()), S_OK);
  EXPECT_FALSE(ApiPart(first.get())->HasReferrer(PartOf(reference.get())));
  EXPECT_EQ(RemoveApi(u"First"), S_OK);
  EXPECT_EQ(RemoveApi(u"Second"), E_ZELCONFIG_LOCAL_REFERENCE_EXIST);
  testing_support::TakeErrorRecord();
  // Out of the store's collections, it no longer counts for the store.
  ASSERT_EQ(components->Remove(Index(u"R")), S_OK);
  // The reference is still alive and still points at Second; only its membership in the collection
  // has ended.
  EXPECT_EQ(RemoveApi(u"Second"), S_OK);
}

TEST_F(ApiReferenceTest, AReleasedReferenceLeavesTheReferrerList) {
  auto api = StoredApi();
  const std::size_t referrers = ApiPart(api.get())->ReferrerCount();
  {
    auto components = StoreCollection(2);
    // The reference is a temporary, so after this statement the collection is its only holder and
    // the end of the block releases both.
    ASSERT_EQ(components->Add(NewReference(u"R", api.get()).get()), S_OK);
    EXPECT_EQ(ApiPart(api.get())->ReferrerCount(), referrers + 1);
  }
  EXPECT_EQ(ApiPart(api.get())->ReferrerCount(), referrers);
  EXPECT_EQ(RemoveApi(u"Dmm"), S_OK);
}

// The store goes first; the reference still holds its API and lets go of it cleanly later.
TEST_F(ApiReferenceTest, AReferenceMayOutliveItsStore) {
  auto api = StoredApi();
  auto reference = NewReference(u"R", api.get());
  auto components = StoreCollection(3);
  ASSERT_EQ(components->Add(reference.get()), S_OK);
  // Dropping the test's own pointer as well leaves the reference to keep the API alive once the
  // store is gone.
  api.reset();
  store_.reset();
  // The store link must read as null after the store's release, not as a stale pointer.
  EXPECT_EQ(StoreOf(reference.get()), nullptr);
  auto target = Target(reference.As<IZelAPIReference>().get());
  ASSERT_TRUE(target);
  EXPECT_EQ(Read(target.get(), &IZelPublishedAPI::get_Name), u"Dmm");
}

}  // namespace
}  // namespace entries_testing
