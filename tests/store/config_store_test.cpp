// The store object: its properties, its six collections, name resolution, the leading checks
// of reading and writing, and its life (collections outliving it, counts returning to zero).
#include "store/config_store.h"

#include <gtest/gtest.h>

#include <platform/text.h>


#include "entries/hardware_asset_collection.h"
#include "support/error_record.h"
#include "support/scratch_registry.h"

namespace {

using cvplat::Bstr;
using cvplat::ComPtr;
using testing_support::TakeErrorRecord;

// Expected descriptions are this prefix plus the text after it, and comparisons are exact. The
// blank after the colon therefore belongs to the format, as do the double blank after "failed."
// and the blanks at the end of a message.
const std::u16string kPrefix = u"Corvane.ZelConfigStore.1: ";

// Each test works on one store, made in process by CreateStore. The store_ pointer starts empty,
// so a test must call CreateStore before using it or Text. The scratch registry lives as long as
// the fixture, so registry lookups made during a test meet its contents.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taking a record clears it from the thread. One left by an earlier test would otherwise be
    // read here as this test's own.
    TakeErrorRecord();
    baseline_ = cvplat::LiveObjectCount();
  }
  void TearDown() override {
    // The fixture's reference has to go before the count is compared, or the store itself would
    // count as a leak. The test body's local pointers are already destroyed by now, so a higher
    // count means that some object kept a reference too many.
    store_.reset();
    TakeErrorRecord();
    EXPECT_EQ(cvplat::LiveObjectCount(), baseline_);
  }
  // Returns void because a fatal gtest assertion can only stand in a function without a result.
  void CreateStore() {
    ASSERT_EQ(CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore,
                               store_.put_void()),
              S_OK);
  }
  // Takes a pointer to a member so that one helper serves every getter with a single BSTR result.
  // A failing getter is recorded as a test failure here, and the text comes back as UTF-8 for
  // comparison with plain literals.
  std::string Text(HRESULT (IZelConfigStore::*getter)(BSTR*)) {
    Bstr value;
    EXPECT_EQ((store_.get()->*getter)(value.put()), S_OK);
    return value.utf8();
  }

  testing_support::ScratchRegistry registry_;
  ComPtr<IZelConfigStore> store_;
  long baseline_ = 0;
};

TEST_F(StoreTest, FreshStoreDescribesTheLibrary) {
  CreateStore();
  const std::string name = Text(&IZelConfigStore::get_Name);
  const std::string suffix = " (64-bit COM)";
  // Guards the substr below: with a name shorter than the suffix the unsigned subtraction would
  // wrap round and substr would throw. Being strict, it also demands some text before the suffix.
  ASSERT_GT(name.size(), suffix.size());
  EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix);
  EXPECT_FALSE(Text(&IZelConfigStore::get_Vendor).empty());
  EXPECT_FALSE(Text(&IZelConfigStore::get_Description).empty());
  EXPECT_EQ(Text(&IZelConfigStore::get_Revision), "1.7.7205.0");
  EXPECT_EQ(Text(&IZelConfigStore::get_ActualLocation), "");
  LONG major = 0;
  LONG minor = 0;
  EXPECT_EQ(store_->get_SpecificationMajorVersion(&major), S_OK);
  EXPECT_EQ(store_->get_SpecificationMinorVersion(&minor), S_OK);
  // The two numbers agree with the first two parts of the revision checked above, 1.7.
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 7);
}

TEST_F(StoreTest, GettersWithoutLocationReportInvalidPointer) {
  CreateStore();
  struct Case {
    const char16_t* operation;
    HRESULT hr;
  };
  IZelConfigStore* s = store_.get();
  // The calls run while the array is being filled, one after another, and each failure replaces
  // the record of the one before. The loop can therefore compare statuses only; the wording needs
  // fresh calls further down.
  const Case cases[] = {
      {u"get_Name", s->get_Name(nullptr)},
      {u"get_Description", s->get_Description(nullptr)},
      {u"get_Vendor", s->get_Vendor(nullptr)},
      {u"get_Revision", s->get_Revision(nullptr)},
      {u"get_SpecificationMajorVersion", s->get_SpecificationMajorVersion(nullptr)},
      {u"get_SpecificationMinorVersion", s->get_SpecificationMinorVersion(nullptr)},
      {u"get_HardwareAssets", s->get_HardwareAssets(nullptr)},
      {u"get_DriverSessions", s->get_DriverSessions(nullptr)},
      {u"get_LogicalNames", s->get_LogicalNames(nullptr)},
      {u"get_Sessions", s->get_Sessions(nullptr)},
      {u"get_PublishedAPIs", s->get_PublishedAPIs(nullptr)},
      {u"get_SoftwareModules", s->get_SoftwareModules(nullptr)},
      {u"get_MasterLocation", s->get_MasterLocation(nullptr)},
      {u"get_ProcessDefaultLocation", s->get_ProcessDefaultLocation(nullptr)},
      {u"get_ActualLocation", s->get_ActualLocation(nullptr)},
      {u"GetSession", s->GetSession(nullptr, nullptr)},
      {u"GetDriverSession", s->GetDriverSession(nullptr, nullptr)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.hr, E_ZELCONFIG_INVALID_POINTER);
  }
  // The wording of the record, on two of them.
  s->get_Revision(nullptr);
  EXPECT_EQ(TakeErrorRecord().description, kPrefix + u"get_Revision failed.  Invalid pointer. ");
  // Both the name and the result location are null here, and this gives the same single message as
  // a missing location alone.
  s->GetDriverSession(nullptr, nullptr);
  EXPECT_EQ(TakeErrorRecord().description, kPrefix + u"GetDriverSession failed.  Invalid pointer. ");
}

TEST_F(StoreTest, CollectionsAreStableEmptyAndIndexable) {
  CreateStore();
  ComPtr<IZelHardwareAssetCollection> assets;
  ComPtr<IZelHardwareAssetCollection> again;
  ASSERT_EQ(store_->get_HardwareAssets(assets.put()), S_OK);
  ASSERT_EQ(store_->get_HardwareAssets(again.put()), S_OK);
  // Asking twice yields the same object, so changes made through one pointer are seen through the
  // other.
  EXPECT_EQ(assets.get(), again.get());

  // Starting at -1 makes a get_Count that fails or leaves its output alone visible, since zero is
  // the expected answer.
  LONG counts[6] = {-1, -1, -1, -1, -1, -1};
  ComPtr<IZelDriverSessionCollection> driverSessions;
  ComPtr<IZelLogicalNameCollection> logicalNames;
  ComPtr<IZelSessionCollection> sessions;
  ComPtr<IZelPublishedAPICollection> apis;
  ComPtr<IZelSoftwareModuleCollection> modules;
  store_->get_DriverSessions(driverSessions.put());
  store_->get_LogicalNames(logicalNames.put());
  store_->get_Sessions(sessions.put());
  store_->get_PublishedAPIs(apis.put());
  store_->get_SoftwareModules(modules.put());
  assets->get_Count(&counts[0]);
  driverSessions->get_Count(&counts[1]);
  logicalNames->get_Count(&counts[2]);
  sessions->get_Count(&counts[3]);
  apis->get_Count(&counts[4]);
  modules->get_Count(&counts[5]);
  for (LONG count : counts) EXPECT_EQ(count, 0);

  VARIANT first;
  VariantInit(&first);
  first.vt = VT_I4;
  first.lVal = 1;
  ComPtr<IZelSession> none;
  // The numeric index is turned into text for the message, so the description names the missing
  // item as 1.
  EXPECT_EQ(sessions->get_Item(first, none.put()), E_ZELCONFIG_NOT_EXIST);
  EXPECT_EQ(TakeErrorRecord().description,
            u"Corvane.ZelSessionCollection.1: get_Item failed.  1 does not exist in the collection. ");
  ComPtr<IZelPublishedAPI> noApi;
  EXPECT_EQ(apis->get_Item(first, 0, 0, nullptr, noApi.put()), E_ZELCONFIG_NOT_EXIST);
  // This message carries an empty insert where the session collection shows its index. The two
  // blanks after "failed." and the one before "does" then meet, which gives three in a row.
  EXPECT_EQ(TakeErrorRecord().description,
            u"Corvane.ZelPublishedAPICollection.1: get_Item failed.   does not exist in the collection. ");

  ComPtr<IUnknown> unknown;
  ASSERT_EQ(modules->get__NewEnum(unknown.put()), S_OK);
  VARIANT item;
  // S_FALSE means that fewer items came back than were asked for, here none, so the uninitialised
  // item is never read. The fetched count may be null because a single item is requested.
  EXPECT_EQ(unknown.As<IEnumVARIANT>()->Next(1, &item, nullptr), S_FALSE);

  // The collections belong to this store and are its global ones.
  auto* impl = cvplat::FacetOf<corvane::ZelHardwareAssetCollection>(assets.get());
  // FacetOf goes from the interface pointer to the implementing class. Stopping on null keeps the
  // next line from dereferencing it.
  ASSERT_NE(impl, nullptr);
  EXPECT_TRUE(impl->IsGlobal());
}

TEST_F(StoreTest, UnresolvedNamesReportTheExactDescription) {
  CreateStore();
  Bstr name(u"x");
  ComPtr<IZelSession> session;
  EXPECT_EQ(store_->GetSession(name.get(), session.put()), E_ZELCONFIG_SESSION_NOT_FOUND);
  EXPECT_FALSE(session);
  // Taking clears the thread's record, so one copy is kept for both the source and the
  // description.
  auto record = TakeErrorRecord();
  EXPECT_EQ(record.source, u"Corvane.ZelConfigStore.1");
  EXPECT_EQ(record.description,
            kPrefix + u"GetSession failed.  The specified name or logical name x can not be resolved "
                      u"to a Session. ");
  ComPtr<IZelDriverSession> driver;
  Bstr dmm(u"DMM1");
  // The same status as for GetSession, but the text ends in the kind that was asked for, so the
  // two lookups are told apart by their descriptions.
  EXPECT_EQ(store_->GetDriverSession(dmm.get(), driver.put()), E_ZELCONFIG_SESSION_NOT_FOUND);
  EXPECT_EQ(TakeErrorRecord().description,
            kPrefix + u"GetDriverSession failed.  The specified name or logical name DMM1 can not be "
                      u"resolved to a DriverSession. ");
}

TEST_F(StoreTest, DescriptionTakesAnAbsentValue) {
  CreateStore();
  EXPECT_EQ(store_->put_Description(nullptr), S_OK);
  Bstr value(u"something");
  EXPECT_EQ(store_->get_Description(value.put()), S_OK);
  // Null is kept as null and not turned into an empty string; comparing the text alone would not
  // show the difference.
  EXPECT_TRUE(value.is_null());
  Bstr text(u"a store");
  EXPECT_EQ(store_->put_Description(text.get()), S_OK);
  EXPECT_EQ(Text(&IZelConfigStore::get_Description), "a store");
}

TEST_F(StoreTest, FileOperationsCheckTheDataFolderFirst) {
  struct Case {
    const char* label;
    const char* native;      // null: no value in that view
    const char* thirtyTwo;
    HRESULT read;
    const char16_t* readDescription;
    HRESULT write;
  };
  const std::string folder = registry_.folder().string();
  // Kept in a named string because the last case stores only a pointer to its characters, which
  // must stay valid until the loop ends.
  const std::u16string missingSchema =
      u"Deserialize failed.  Can not find the XML Schema file: " + cvplat::ToUtf16(folder) +
      u"/ZelConfigurationStore_1-6.xsd ";
  // The data folder is looked up in both registry views. Absent from both, it counts as not found;
  // present in the 64-bit view only, it is a conflict, whose code has no message and so reads
  // "Unexpected error."; equal in both, it is accepted.
  const Case cases[] = {
      {"missing", nullptr, nullptr, E_ZELCONFIG_DESERIALIZE_FAILED,
       u"Deserialize failed.  The ZEL Data Directory was not found. ", E_ZELCONFIG_SERIALIZE_FAILED},
      {"conflict", folder.c_str(), nullptr, E_ZELCONFIG_DATA_DIR_REGISTRY_CONFLICT,
       u"Deserialize failed.  Unexpected error.", E_ZELCONFIG_DATA_DIR_REGISTRY_CONFLICT},
      // With a data folder the checks pass: the read then looks for the schema, the write saves.
      {"agreeing views", folder.c_str(), folder.c_str(), E_ZELCONFIG_DESERIALIZE_FAILED, missingSchema.c_str(),
       S_OK},
  };
  for (const Case& c : cases) {
    // A new scratch registry for each pass keeps the values of one case out of the next, so the
    // conflict case really has a single view filled.
    testing_support::ScratchRegistry registry;
    if (c.native) registry.SetString(KEY_WOW64_64KEY, "SOFTWARE\\ZEL", "ZelDataDir", c.native);
    if (c.thirtyTwo) registry.SetString(KEY_WOW64_32KEY, "SOFTWARE\\ZEL", "ZelDataDir", c.thirtyTwo);
    store_.reset();
    CreateStore();
    const Bstr file = Bstr::FromUtf8(folder + "/x.xml");
    EXPECT_EQ(store_->Deserialize(file.get()), c.read) << c.label;
    // Taken before Serialize runs, so the record is certainly the one left by the read.
    EXPECT_EQ(TakeErrorRecord().description, kPrefix + c.readDescription) << c.label;
    EXPECT_EQ(store_->Serialize(file.get()), c.write) << c.label;
    // Released while this pass's registry still exists, since that one is destroyed at the end of
    // the loop body and the store must not outlive it.
    store_.reset();
  }
}

TEST_F(StoreTest, CollectionsHeldPastTheStoreBehaveAsStoreless) {
  CreateStore();
  ComPtr<IZelHardwareAssetCollection> assets;
  ComPtr<IZelSessionCollection> sessions;
  store_->get_HardwareAssets(assets.put());
  store_->get_Sessions(sessions.put());
  // Drops the last reference to the store while two of its collections are still held. From here
  // on they have no owner to ask and must answer by themselves.
  store_.reset();
  auto* impl = cvplat::FacetOf<corvane::ZelHardwareAssetCollection>(assets.get());
  // The link back to the store is cleared, not left dangling. IsGlobal depends on that link, so it
  // turns false, while counting and enumerating go on working on an empty collection.
  EXPECT_EQ(impl->StoreRecord(), nullptr);
  EXPECT_FALSE(impl->IsGlobal());
  LONG count = -1;
  EXPECT_EQ(assets->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(sessions->get__NewEnum(unknown.put()), S_OK);
}

TEST_F(StoreTest, StoreDeclaresItsStoredProperties) {
  CreateStore();
  auto* impl = cvplat::FacetOf<corvane::ZelConfigStore>(store_.get());
  ASSERT_NE(impl, nullptr);
  std::vector<std::u16string_view> names;
  for (const auto& p : impl->DeclareProperties()) names.push_back(p.element);
  // Comparing vectors checks the order as well as the names, so rearranging the declared
  // properties fails here.
  EXPECT_EQ(names, (std::vector<std::u16string_view>{u"Name", u"Description", u"Vendor"}));
  EXPECT_EQ(impl->assignedId, 0);
  EXPECT_EQ(impl->definedId, 0);
  EXPECT_EQ(impl->referencedId, 0);

  ComPtr<IZelLogicalNameCollection> names2;
  store_->get_LogicalNames(names2.put());
  // The collection is reached through its XMLSerialize side and declares no properties of its own.
  auto* collection = cvplat::FacetOf<corvane::XMLSerialize>(names2.get());
  ASSERT_NE(collection, nullptr);
  EXPECT_TRUE(collection->DeclareProperties().empty());
}

TEST_F(StoreTest, FactoryOperationNeedsAResultLocation) {
  Bstr file(u"/tmp/none.xml");
  // The record names get_ConfigurationStore as the failed operation, not CreateFromFile, so that
  // is the name a caller sees.
  EXPECT_EQ(corvane::ZelConfigStore::CreateFromFile(file.get(), nullptr), E_ZELCONFIG_INVALID_POINTER);
  EXPECT_EQ(TakeErrorRecord().description, kPrefix + u"get_ConfigurationStore failed.  Invalid pointer. ");
  ComPtr<IZelConfigStore> second;
  // A failed read still fills the result location, so the caller owns a reference even on an error
  // status. Here the ComPtr releases it, and the count in TearDown would show it if nothing did.
  EXPECT_EQ(corvane::ZelConfigStore::CreateFromFile(file.get(), second.put()), E_ZELCONFIG_DESERIALIZE_FAILED);
  EXPECT_TRUE(second);  // the new store comes back with the read's status
}

TEST_F(StoreTest, LateBoundCallsReachTheStore) {
  CreateStore();
  ComPtr<IDispatch> dispatch = store_.As<IDispatch>();
  // A writable array, because GetIDsOfNames takes its names as pointers to non-const characters.
  OLECHAR member[] = u"SpecificationMinorVersion";
  LPOLESTR names[] = {member};
  DISPID id = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, 5);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  // The id found by name is used for the call. The last two arguments may be null, as no exception
  // details or argument position are wanted.
  ASSERT_EQ(dispatch->Invoke(id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 7);
  ComPtr<ISupportErrorInfo> support = store_.As<ISupportErrorInfo>();
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IZelConfigStore), S_OK);
  // S_FALSE is the answer "no", not a failure. Clients ask this before they rely on the error
  // record of the thread.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_FALSE(store_.As<IMarshal>());  // only elements aggregate the free-threaded marshaler
}

}  // namespace
