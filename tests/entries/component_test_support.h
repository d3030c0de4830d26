// A store of the test's own (with a registry file of its own), factories for the entries, index
// variants and the checks that recur in the tests of hardware assets, published APIs and
// logical names.
#pragma once

#include <gtest/gtest.h>

#include <corvane/corvane.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>
#include <platform/object.h>

#include <string>

#include "collections/coll_element.h"
#include "collections/component_base.h"
#include "entries/published_api_collection.h"
#include "support/error_record.h"
#include "support/scratch_registry.h"

namespace entries_testing {

using cvplat::Bstr;
using cvplat::ComPtr;

// A collection index that frees its string.
class Index {
 public:
  explicit Index(const char16_t* key) {
    value_.vt = VT_BSTR;
    value_.bstrVal = SysAllocString(key);
  }
  explicit Index(LONG position) {
    value_.vt = VT_I4;
    value_.lVal = position;
  }
  ~Index() { VariantClear(&value_); }
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;
  operator VARIANT() const { return value_; }  // borrowed for the call

 private:
  VARIANT value_{};
};

template <class I>
ComPtr<I> Create(REFCLSID clsid) {
  ComPtr<I> object;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, cvplat::InterfaceTraits<I>::iid(),
                             object.put_void()),
            S_OK);
  return object;
}

// Reads a string property through a getter such as &IZelHardwareAsset::get_Name; "<null>" for a
// null value, "<failed>" when the getter fails.
template <class I>
std::u16string Read(I* object, HRESULT (I::*getter)(BSTR*)) {
  Bstr value;
  if (FAILED((object->*getter)(value.put()))) return u"<failed>";
  return value.is_null() ? u"<null>" : std::u16string(value.view());
}

inline corvane::ZelStoreCollections* StoreOf(IUnknown* object) {
  auto* part = cvplat::FacetOf<corvane::ZelCSComponentBase>(object);
  return part ? part->StoreRecord() : nullptr;
}

// The error record the last failure left: its source and description.
inline void ExpectRecord(const std::u16string& source, const std::u16string& description) {
  const testing_support::ErrorRecord record = testing_support::TakeErrorRecord();
  EXPECT_TRUE(record.present);
  EXPECT_EQ(Bstr(record.source).utf8(), Bstr(source).utf8());
  EXPECT_EQ(Bstr(record.description).utf8(), Bstr(description).utf8());
}

// An owner that counts re-key requests and refuses them, so a setter that asks fails visibly.
struct RefusingOwner : corvane::ZelCollection {
  int requests = 0;
  HRESULT ElementKeyChanged(corvane::ZelCollElement*, std::u16string_view) override {
    ++requests;
    return E_ZELCONFIG_ALREADY_EXIST;
  }
};

// Every test runs against a new store; afterwards no object of the templates may be left alive.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::TakeErrorRecord();
    baseline_ = cvplat::LiveObjectCount();
    ASSERT_EQ(CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IZelConfigStore, store_.put_void()),
              S_OK);
  }
  // Checked when the test object goes, so that objects held by derived fixtures are gone too.
  ~StoreTest() override {
    store_.reset();
    testing_support::TakeErrorRecord();
    EXPECT_EQ(cvplat::LiveObjectCount(), baseline_);
  }

  ComPtr<IZelHardwareAssetCollection> Assets() {
    ComPtr<IZelHardwareAssetCollection> assets;
    EXPECT_EQ(store_->get_HardwareAssets(assets.put()), S_OK);
    return assets;
  }
  ComPtr<IZelPublishedAPICollection> Apis() {
    ComPtr<IZelPublishedAPICollection> apis;
    EXPECT_EQ(store_->get_PublishedAPIs(apis.put()), S_OK);
    return apis;
  }
  ComPtr<IZelLogicalNameCollection> LogicalNames() {
    ComPtr<IZelLogicalNameCollection> names;
    EXPECT_EQ(store_->get_LogicalNames(names.put()), S_OK);
    return names;
  }
  corvane::ZelStoreCollections* Store() { return StoreOf(Assets().get()); }

  ComPtr<IZelHardwareAsset> NewAsset(const char16_t* name) {
    auto asset = Create<IZelHardwareAsset>(CLSID_ZelHardwareAsset);
    if (asset && name) {
      EXPECT_EQ(asset->put_Name(Bstr(name).get()), S_OK);
    }
    return asset;
  }
  ComPtr<IZelPublishedAPI> NewApi(const char16_t* name, LONG major, LONG minor, const char16_t* type) {
    auto api = Create<IZelPublishedAPI>(CLSID_ZelPublishedAPI);
    if (!api) return api;
    EXPECT_EQ(api->put_Name(Bstr(name).get()), S_OK);
    EXPECT_EQ(api->put_MajorVersion(major), S_OK);
    EXPECT_EQ(api->put_MinorVersion(minor), S_OK);
    if (type) {
      EXPECT_EQ(api->put_Type(Bstr(type).get()), S_OK);
    }
    return api;
  }
  // A published-API collection outside the store that has the store's link, as a software
  // module's PublishedAPIs collection has.
  ComPtr<IZelPublishedAPICollection> LocalApis() {
    auto local = Create<IZelPublishedAPICollection>(CLSID_ZelPublishedAPICollection);
    auto* global = cvplat::FacetOf<corvane::ZelPublishedAPICollection>(Apis().get());
    cvplat::FacetOf<corvane::ZelPublishedAPICollection>(local.get())->SetStore(global->Store());
    return local;
  }

  testing_support::ScratchRegistry registry_;
  ComPtr<IZelConfigStore> store_;
  long baseline_ = 0;
};

}  // namespace entries_testing
