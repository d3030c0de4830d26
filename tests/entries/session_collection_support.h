// Sessions, driver sessions and software modules in tests: a fixture with the store's session,
// driver-session and module collections, factories for the entries, a second store, lookups that
// compare object identity, stand-ins for assets and modules that this library did not create, and
// the texts of the reference and collection failures.
#pragma once

#include <gtest/gtest.h>

#include <corvane/corvane.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <string>

#include "entries/component_test_support.h"

namespace entries_testing {

// Begins with a space because the element's name goes directly before it, and ends with one as the
// reported texts do.
inline const std::u16string kNotInGlobalText =
    u" does not exist in the global collection or the object is not the same as in the global "
    u"collection. ";
// Goes after the name as well: "X" with this tail gives "X already exists in the collection or
// ...".
inline const std::u16string kAlreadyExistsTail =
    u" already exists in the collection or it has already been owned by another collection. ";
// A complete sentence with no name in front, so it has no leading space.
inline const std::u16string kLocalReferenceText =
    u"The element can not be removed from the global collection when it is referenced in the local "
    u"collections. ";

// "<source>: <operation> failed.  <text>", the standard composition.
inline std::u16string FailedText(const std::u16string& source, const std::u16string& operation,
                                 const std::u16string& text) {
  // Adds nothing after text, so the trailing space of a message has to be part of text itself.
  return source + u": " + operation + u" failed.  " + text;
}

// The same object behind two interface pointers.
inline bool SameObject(IUnknown* a, IUnknown* b) {
  // Two null pointers count as the same, a null and an object do not. The check also keeps the
  // calls below from going through null.
  if (!a || !b) return a == b;
  ComPtr<IUnknown> left;
  ComPtr<IUnknown> right;
  // One object may have a different address for each of its interfaces. COM guarantees a single
  // pointer per object only for IUnknown, so both sides are brought to that before comparing.
  a->QueryInterface(IID_IUnknown, left.put_void());
  b->QueryInterface(IID_IUnknown, right.put_void());
  return left.get() == right.get();
}

template <class Collection>
LONG CountOf(Collection* collection) {
  // Starts at -1 so that a failed call cannot be mistaken for an empty collection.
  LONG count = -1;
  EXPECT_EQ(collection->get_Count(&count), S_OK);
  return count;
}

// The element a collection holds under name, or null; a miss leaves no record behind.
template <class Element, class Collection>
ComPtr<Element> Lookup(Collection* collection, const char16_t* name) {
  // Any failure of get_Item comes back as null, not just a missing name. A test that cares about
  // the error code must call get_Item itself.
  ComPtr<Element> element;
  if (FAILED(collection->get_Item(Index(name), element.put()))) {
    testing_support::TakeErrorRecord();
    element.reset();
  }
  return element;
}

// A hardware asset that this library did not create.
class ForeignAsset final : public cvplat::AutomationObject<ForeignAsset, IZelHardwareAsset> {
 public:
  // Differs from the id of ForeignModule in the first field and the last byte; each such class
  // needs an id of its own.
  static constexpr IID kFacetId = {0x5EE71011, 0x5E55, 0x4A11, {1, 1, 1, 1, 1, 1, 1, 1}};
  HRESULT get_Name(BSTR* pVal) override { return Named(pVal); }
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Description(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Description(BSTR) override { return E_NOTIMPL; }
  HRESULT get_IOResourceDescriptor(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_IOResourceDescriptor(BSTR) override { return E_NOTIMPL; }
  HRESULT get_DataComponents(IZelDataComponentCollection**) override { return E_NOTIMPL; }

 private:
  // The string is newly allocated on each call and belongs to the caller, who frees it as usual
  // for a BSTR.
  static HRESULT Named(BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocString(u"Stranger");
    return S_OK;
  }
};

// A software module that this library did not create.
class ForeignModule final : public cvplat::AutomationObject<ForeignModule, IZelSoftwareModule> {
 public:
  static constexpr IID kFacetId = {0x5EE71012, 0x5E55, 0x4A11, {1, 1, 1, 1, 1, 1, 1, 2}};
  // Returns a new string that the caller must free.
  HRESULT get_Name(BSTR* pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = SysAllocString(u"Stranger");
    return S_OK;
  }
  HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Description(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Description(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ProgID(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ProgID(BSTR) override { return E_NOTIMPL; }
  HRESULT get_ModulePath(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_ModulePath(BSTR) override { return E_NOTIMPL; }
  HRESULT get_Prefix(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Prefix(BSTR) override { return E_NOTIMPL; }
  HRESULT get_SupportedInstrumentModels(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_SupportedInstrumentModels(BSTR) override { return E_NOTIMPL; }
  HRESULT get_DataComponents(IZelDataComponentCollection**) override { return E_NOTIMPL; }
  HRESULT get_PublishedAPIs(IZelPublishedAPICollection**) override { return E_NOTIMPL; }
  HRESULT get_PhysicalNames(IZelPhysicalNameCollection**) override { return E_NOTIMPL; }
};

// Foreign must be given explicitly along with I, the interface wanted, as neither can be deduced
// from arguments. If creation fails the test is marked as failed and the pointer is still
// returned.
template <class Foreign, class I>
ComPtr<I> NewForeign() {
  ComPtr<I> object;
  EXPECT_EQ(cvplat::CreateObject<Foreign>(nullptr, cvplat::InterfaceTraits<I>::iid(), object.put_void()),
            S_OK);
  return object;
}

// One store with its six collections reachable by name; the fixture's store and any further
// store a test makes are both used through it.
class StoreHandle {
 public:
  // The handle holds its own reference, so the store lives at least as long as any handle to it.
  explicit StoreHandle(ComPtr<IZelConfigStore> store) : store_(std::move(store)) {}

  IZelConfigStore* get() const { return store_.get(); }
  // Asks the store on each call and keeps nothing in the handle. The other getters work the same
  // way, and a failed one marks the test as failed but does not stop it.
  ComPtr<IZelSessionCollection> Sessions() const {
    ComPtr<IZelSessionCollection> c;
    EXPECT_EQ(store_->get_Sessions(c.put()), S_OK);
    return c;
  }
  ComPtr<IZelDriverSessionCollection> DriverSessions() const {
    ComPtr<IZelDriverSessionCollection> c;
    EXPECT_EQ(store_->get_DriverSessions(c.put()), S_OK);
    return c;
  }
  ComPtr<IZelSoftwareModuleCollection> Modules() const {
    ComPtr<IZelSoftwareModuleCollection> c;
    EXPECT_EQ(store_->get_SoftwareModules(c.put()), S_OK);
    return c;
  }
  ComPtr<IZelHardwareAssetCollection> Assets() const {
    ComPtr<IZelHardwareAssetCollection> c;
    EXPECT_EQ(store_->get_HardwareAssets(c.put()), S_OK);
    return c;
  }
  ComPtr<IZelPublishedAPICollection> Apis() const {
    ComPtr<IZelPublishedAPICollection> c;
    EXPECT_EQ(store_->get_PublishedAPIs(c.put()), S_OK);
    return c;
  }
  ComPtr<IZelLogicalNameCollection> LogicalNames() const {
    ComPtr<IZelLogicalNameCollection> c;
    EXPECT_EQ(store_->get_LogicalNames(c.put()), S_OK);
    return c;
  }

 private:
  ComPtr<IZelConfigStore> store_;
};

// Builds on two kinds of factory: the New functions make an entry that is in no collection yet,
// the In functions also add it to the store they are given. Tests can thus set up entries that are
// loose, in the main store or in another store.
class SessionStoreTest : public StoreTest {
 protected:
  // Makes a new handle on each call; all of them refer to the fixture's store_.
  StoreHandle Main() { return StoreHandle(store_); }
  // A second store of this test; it goes with the fixture unless the test drops it earlier.
  StoreHandle OtherStore() {
    // A separate instance with its own global collections, so an entry added there is not in those
    // of the main store.
    ComPtr<IZelConfigStore> other;
    EXPECT_EQ(CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IZelConfigStore, other.put_void()),
              S_OK);
    return StoreHandle(other);
  }

  ComPtr<IZelSessionCollection> Sessions() { return Main().Sessions(); }
  ComPtr<IZelDriverSessionCollection> DriverSessions() { return Main().DriverSessions(); }
  ComPtr<IZelSoftwareModuleCollection> Modules() { return Main().Modules(); }

  // A null name leaves the session unnamed, for tests that need an entry without a name. The
  // session is not added to any collection.
  static ComPtr<IZelSession> NewSession(const char16_t* name) {
    auto session = Create<IZelSession>(CLSID_ZelSession);
    if (session && name) {
      EXPECT_EQ(session->put_Name(Bstr(name).get()), S_OK);
    }
    return session;
  }
  // Follows the same rule as NewSession: null means no name is written.
  static ComPtr<IZelDriverSession> NewDriverSession(const char16_t* name) {
    auto session = Create<IZelDriverSession>(CLSID_ZelDriverSession);
    if (session && name) {
      EXPECT_EQ(session->put_Name(Bstr(name).get()), S_OK);
    }
    return session;
  }
  // Returns the newer interface, IZelSoftwareModule2, while ModuleOf returns IZelSoftwareModule.
  // Use SameObject to compare the two.
  static ComPtr<IZelSoftwareModule2> NewModule(const char16_t* name) {
    auto module = Create<IZelSoftwareModule2>(CLSID_ZelSoftwareModule);
    if (module && name) {
      EXPECT_EQ(module->put_Name(Bstr(name).get()), S_OK);
    }
    return module;
  }

  // Entries that sit in the given store's global collections.
  ComPtr<IZelHardwareAsset> AssetIn(const StoreHandle& store, const char16_t* name) {
    // The returned reference is in addition to what the store holds, so the test can still use the
    // asset after removing it from the collection.
    auto asset = NewAsset(name);
    EXPECT_EQ(store.Assets()->Add(asset.get()), S_OK);
    return asset;
  }
  ComPtr<IZelSoftwareModule2> ModuleIn(const StoreHandle& store, const char16_t* name) {
    // The name is written before Add, since NewModule sets it.
    auto module = NewModule(name);
    EXPECT_EQ(store.Modules()->Add(module.get()), S_OK);
    return module;
  }
  ComPtr<IZelSession> SessionIn(const StoreHandle& store, const char16_t* name) {
    auto session = NewSession(name);
    EXPECT_EQ(store.Sessions()->Add(session.get()), S_OK);
    return session;
  }
  ComPtr<IZelDriverSession> DriverSessionIn(const StoreHandle& store, const char16_t* name) {
    auto session = NewDriverSession(name);
    EXPECT_EQ(store.DriverSessions()->Add(session.get()), S_OK);
    return session;
  }
  ComPtr<IZelPublishedAPI> ApiIn(const StoreHandle& store, const char16_t* name) {
    // The values other than the name are fixed, so APIs made here differ only by name.
    auto api = NewApi(name, 1, 0, u"COM");
    EXPECT_EQ(store.Apis()->Add(api.get()), S_OK);
    return api;
  }
  // Null for session leaves the reference unset. The logical name is not added to a store; the
  // test does that itself when it needs to.
  ComPtr<IZelLogicalName> NewLogicalName(const char16_t* name, IZelSession* session) {
    auto logical = Create<IZelLogicalName>(CLSID_ZelLogicalName);
    EXPECT_EQ(logical->put_Name(Bstr(name).get()), S_OK);
    if (session) {
      // Expects the reference to be accepted. A test of a refused session passes null here and
      // calls putref_Session itself.
      EXPECT_EQ(logical->putref_Session(session), S_OK);
    }
    return logical;
  }

  // Expects S_OK, so a test in which the getter should fail has to call get_HardwareAsset
  // directly.
  static ComPtr<IZelHardwareAsset> AssetOf(IZelSession* session) {
    ComPtr<IZelHardwareAsset> asset;
    EXPECT_EQ(session->get_HardwareAsset(asset.put()), S_OK);
    return asset;
  }
  static ComPtr<IZelSoftwareModule> ModuleOf(IZelSession* session) {
    ComPtr<IZelSoftwareModule> module;
    EXPECT_EQ(session->get_SoftwareModule(module.put()), S_OK);
    return module;
  }
  // Reads the session back through the logical name, so a test can compare it by SameObject with
  // the one it passed to NewLogicalName.
  static ComPtr<IZelSession> SessionOf(IZelLogicalName* name) {
    ComPtr<IZelSession> session;
    EXPECT_EQ(name->get_Session(session.put()), S_OK);
    return session;
  }
};

}  // namespace entries_testing
