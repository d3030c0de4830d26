/*
 * Implements the configuration store object, the root from which clients reach the global
 * collections. Construction creates the collections through the COM runtime, enters them in a
 * shared record and gives each a link to that record; destruction empties them, cuts the links and
 * only then drops the references. In between, the store hands out its texts and collections,
 * resolves a logical name to a session and answers for the locations found in the registry and the
 * process environment. Failures are mostly passed through Report, which leaves an error record on
 * the thread for the client.
 */
#include "store/config_store.h"

#include <platform/collection_access.h>
#include <platform/environment.h>
#include <platform/text.h>
#include <platform/version.h>

#include <array>
#include <cstdio>
#include <tuple>
#include <type_traits>

#include "entries/driver_session_collection.h"
#include "entries/hardware_asset_collection.h"
#include "entries/logical_name_collection.h"
#include "entries/published_api_collection.h"
#include "entries/session_collection.h"
#include "entries/software_module_collection.h"
#include "entries/property_access.h"
#include "reporting/error_reporting.h"

namespace corvane {
namespace {

// Starting values only: FinalConstruct copies them into the fields, and a client can later replace
// the description through put_Description.
constexpr std::u16string_view kName = u"Corvane Configuration Store (64-bit COM)";
constexpr std::u16string_view kVendor = u"Corvane";
constexpr std::u16string_view kDescription =
    u"Corvane keeps the configuration of instrument drivers, instruments and their sessions.";
constexpr std::u16string_view kFallbackRevision = u"1.6.0.0";

// The library's own file version, "a.b.c.d"; the fallback when the version note cannot be read.
std::u16string LibraryRevision() {
  cvplat::FileVersion version{};
  // The function's own address identifies the module that contains it, so a shared library gets
  // its own path here and not that of the host program.
  const std::string path = cvplat::ModulePathOf(reinterpret_cast<const void*>(&LibraryRevision));
  if (path.empty() || !cvplat::ReadFileVersion(path, &version)) return std::u16string(kFallbackRevision);
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", version.parts[0], version.parts[1],
                version.parts[2], version.parts[3]);
  return cvplat::ToUtf16(text);
}

// The row's slot in the store's record, which its class names.
template <class Row>
constexpr auto SlotOf(const Row&) {
  // Only the row's type matters here. The result is a pointer to member, used as
  // record->*SlotOf(row), so one loop body can serve collections of different types.
  return Row::Implementation::kGlobalSlot;
}

// Each row matches the class it names: the same element in the store file and the same class id.
constexpr bool RowsMatchTheirClasses() {
  return std::apply(
      [](const auto&... row) {
        // The fold joins the checks of all rows with &&, so a single mismatch makes the whole
        // result false and stops the build at the static_assert below.
        return ((row.element == std::remove_cvref_t<decltype(row)>::Implementation::kXmlElement &&
                 *row.classId == std::remove_cvref_t<decltype(row)>::Implementation::kClassId) &&
                ...);
      },
      kStoreCollections);
}
static_assert(RowsMatchTheirClasses(), "a row of the store's shape does not match its class");

}  // namespace

// Does the part of the setup that can fail and must return a status. The order matters: create all
// collections, fill the record, then link the collections to it. A failure while creating them
// returns before record_ is set, a state that EmptyStore and the destructor both test for.
HRESULT ZelConfigStore::FinalConstruct() {
  name_ = cvplat::Bstr(kName);
  vendor_ = cvplat::Bstr(kVendor);
  description_ = cvplat::Bstr(kDescription);
  revision_ = cvplat::Bstr(LibraryRevision());

  HRESULT hr = S_OK;
  ForEachStoreCollection(kCreateOrder, [&](const auto& row) {
    using Interface = typename std::remove_cvref_t<decltype(row)>::Interface;
    // The callback cannot end the walk, so after a failure it skips the remaining rows and hr
    // keeps the first failing code.
    if (FAILED(hr)) return;
    cvplat::ComPtr<Interface> created;
    // Creation goes through the runtime, so the collection classes must already be registered when
    // a store is built.
    hr = CoCreateInstance(*row.classId, nullptr, CLSCTX_INPROC_SERVER,
                          cvplat::InterfaceTraits<Interface>::iid(), created.put_void());
    if (SUCCEEDED(hr)) Held(row).Hold(std::move(created));
  });
  if (FAILED(hr)) return hr;

  auto* record = new ZelStoreCollections();
  record_ = StoreLink(record);
  bool complete = true;
  ForEachStoreCollection(kCreateOrder, [&](const auto& row) {
    // The slot is a plain pointer and does not keep the collection alive; the reference kept by
    // Held(row) does.
    record->*SlotOf(row) = Held(row).impl();
    complete = complete && Held(row).impl() != nullptr;
  });
  // Must come before the next loop, which calls through impl() of every row without a test.
  if (!complete) return E_UNEXPECTED;
  // Runs only after all slots are filled, so no collection is linked to a half-filled record.
  ForEachStoreCollection(kCreateOrder,
                         [&](const auto& row) { Held(row).impl()->SetStore(record_); });

  deserialized_ = false;
  // Both locations are read once, for the life of the store. A problem with them does not fail
  // construction; it is kept in the result and reported when CheckFileOperation or
  // get_MasterLocation needs the location.
  dataFolder_ = ReadLocationSetting(kZelKey, kDataDirValue);
  master_ = ReadLocationSetting(kConfigServerKey, kMasterStoreValue);
  actualLocation_ = cvplat::Bstr(u"");
  processDefaultLocation_ = cvplat::Bstr(u"");
  return S_OK;
}

// Elements are cleared first, while the collections are still linked to the record. The references
// go last, because the record's slots and the calls through impl() need living collections.
ZelConfigStore::~ZelConfigStore() {
  EmptyStore();
  if (ZelStoreCollections* record = record_.get()) {
    // Collections a client still holds behave as collections without a store from now on.
    ForEachStoreCollection(kReleaseOrder, [&](const auto& row) {
      if (ZelCSComponentBase* collection = Held(row).impl()) collection->ClearStore();
    });
    // The collections were given the record as well, so it may outlive the store. Its plain
    // pointers are therefore dealt with before the references behind them are released.
    std::apply([&](const auto&... row) { record->Detach(SlotOf(row)...); }, kStoreCollections);
  }
  ForEachStoreCollection(kReleaseOrder, [&](const auto& row) { Held(row).reset(); });
}

// Empties the collections but keeps the collection objects, so a client's reference to one stays
// usable. Without a record there is nothing to empty and the answer is E_FAIL.
HRESULT ZelConfigStore::EmptyStore() {
  ZelStoreCollections* record = record_.get();
  if (!record) return E_FAIL;
  ForEachStoreCollection(kClearOrder, [&](const auto& row) {
    // Slots that are null are skipped, and the outcome of Clear does not affect the result.
    if (auto* collection = record->*SlotOf(row)) collection->Clear();
  });
  return S_OK;
}

// Adds the store's class id, from which the ProgID in the message is found. It returns the code,
// so that a failing method can end with "return Report(...)".
HRESULT ZelConfigStore::Report(HRESULT code, std::u16string_view operation,
                               std::u16string_view detail) {
  return ReportError(kClassId, code, operation, detail);
}

// The getters take the shared getter steps: a missing location is reported, results are copies.
HRESULT ZelConfigStore::get_Name(BSTR* pVal) { return GetText(kClassId, name_, pVal, u"get_Name"); }
HRESULT ZelConfigStore::get_Description(BSTR* pVal) {
  return GetText(kClassId, description_, pVal, u"get_Description");
}
HRESULT ZelConfigStore::get_Vendor(BSTR* pVal) { return GetText(kClassId, vendor_, pVal, u"get_Vendor"); }
HRESULT ZelConfigStore::get_Revision(BSTR* pVal) {
  return GetText(kClassId, revision_, pVal, u"get_Revision");
}
HRESULT ZelConfigStore::get_ActualLocation(BSTR* pVal) {
  return GetText(kClassId, actualLocation_, pVal, u"get_ActualLocation");
}

HRESULT ZelConfigStore::put_Description(BSTR newVal) { return SetText(description_, newVal); }

HRESULT ZelConfigStore::get_SpecificationMajorVersion(LONG* pVal) {
  return GetNumber(kClassId, kSpecificationMajorVersion, pVal, u"get_SpecificationMajorVersion");
}
HRESULT ZelConfigStore::get_SpecificationMinorVersion(LONG* pVal) {
  return GetNumber(kClassId, kSpecificationMinorVersion, pVal, u"get_SpecificationMinorVersion");
}

template <class Interface>
HRESULT ZelConfigStore::GetCollection(Interface** pVal, std::u16string_view operation) {
  // The type of pVal selects the collection: get_Sessions passes an IZelSessionCollection**, so
  // Held<IZelSessionCollection>() is returned.
  return GetReference(kClassId, Held<Interface>().object(), pVal, operation);
}

HRESULT ZelConfigStore::get_HardwareAssets(IZelHardwareAssetCollection** pVal) {
  return GetCollection(pVal, u"get_HardwareAssets");
}
HRESULT ZelConfigStore::get_DriverSessions(IZelDriverSessionCollection** pVal) {
  return GetCollection(pVal, u"get_DriverSessions");
}
HRESULT ZelConfigStore::get_LogicalNames(IZelLogicalNameCollection** pVal) {
  return GetCollection(pVal, u"get_LogicalNames");
}
HRESULT ZelConfigStore::get_Sessions(IZelSessionCollection** pVal) {
  return GetCollection(pVal, u"get_Sessions");
}
HRESULT ZelConfigStore::get_PublishedAPIs(IZelPublishedAPICollection** pVal) {
  return GetCollection(pVal, u"get_PublishedAPIs");
}
HRESULT ZelConfigStore::get_SoftwareModules(IZelSoftwareModuleCollection** pVal) {
  return GetCollection(pVal, u"get_SoftwareModules");
}

// Tells whether the data folder found at construction can be used. The first problem that applies
// is reported; an unreadable or missing folder uses the caller's failureCode, while differing
// registry hives have a code of their own.
HRESULT ZelConfigStore::CheckFileOperation(std::u16string_view operation, HRESULT failureCode) {
  if (dataFolder_.unreadable != ERROR_SUCCESS)
    return Report(failureCode, operation, UnreadableRegistry(dataFolder_.unreadable));
  if (dataFolder_.conflict)
    return Report(E_ZELCONFIG_DATA_DIR_REGISTRY_CONFLICT, operation,
                  u"The ZEL Data Directory location is different in the 32-bit and 64-bit "
                  u"registry hives.");
  if (dataFolder_.missing) return Report(failureCode, operation, u"The ZEL Data Directory was not found.");
  return S_OK;
}

namespace {

// The session a logical name of the global collection points to, if any. A failed lookup leaves
// its record on the thread; the caller's final report replaces it.
cvplat::ComPtr<IZelSession> SessionOfLogicalName(IZelLogicalNameCollection* names, BSTR name) {
  // Stays null both when the name is unknown and when the logical name has no session, so callers
  // treat the two alike.
  cvplat::ComPtr<IZelSession> session;
  cvplat::ComPtr<IZelLogicalName> logical;
  if (SUCCEEDED(names->get_Item(cvplat::NameIndex(name), logical.put())) && logical)
    logical->get_Session(session.put());
  return session;
}

// Interface cannot be deduced from the arguments, so callers name both template types. Any failure
// of the lookup becomes a null result.
template <class Collection, class Interface>
cvplat::ComPtr<Interface> ItemByName(Collection* collection, BSTR name) {
  cvplat::ComPtr<Interface> found;
  if (FAILED(collection->get_Item(cvplat::NameIndex(name), found.put()))) found.reset();
  return found;
}

}  // namespace

// A logical name takes precedence over a driver session of the same name. If "Scope" is a logical
// name whose session is not a driver session, the search goes on among the driver sessions for one
// called "Scope".
HRESULT ZelConfigStore::GetDriverSession(BSTR LogicalName, IZelDriverSession** pVal) {
  return cvplat::Guarded([&] {
    if (!pVal) return Report(E_ZELCONFIG_INVALID_POINTER, u"GetDriverSession");
    *pVal = nullptr;
    // An absent name searches as the empty key, which no element can have.
    cvplat::Bstr name = LogicalName ? cvplat::Bstr::CopyOf(LogicalName) : cvplat::Bstr(u"");
    if (auto session = SessionOfLogicalName(Held<IZelLogicalNameCollection>().get(), name.get())) {
      if (auto driver = session.As<IZelDriverSession>()) {
        *pVal = driver.detach();
        return S_OK;
      }
    }
    if (auto driver = ItemByName<IZelDriverSessionCollection, IZelDriverSession>(
            Held<IZelDriverSessionCollection>().get(), name.get())) {
      *pVal = driver.detach();
      return S_OK;
    }
    // The operation is given without "Get" because this message's pattern adds it and uses the
    // word twice: "GetDriverSession failed.  ... can not be resolved to a DriverSession."
    return Report(E_ZELCONFIG_SESSION_NOT_FOUND, u"DriverSession", name.view());
  });
}

// Searches in the same order as GetDriverSession, but accepts whatever session the logical name
// points to. On success detach passes the reference on, and the caller must release it.
HRESULT ZelConfigStore::GetSession(BSTR LogicalName, IZelSession** pVal) {
  return cvplat::Guarded([&] {
    if (!pVal) return Report(E_ZELCONFIG_INVALID_POINTER, u"GetSession");
    *pVal = nullptr;
    cvplat::Bstr name = LogicalName ? cvplat::Bstr::CopyOf(LogicalName) : cvplat::Bstr(u"");
    if (auto session = SessionOfLogicalName(Held<IZelLogicalNameCollection>().get(), name.get())) {
      *pVal = session.detach();
      return S_OK;
    }
    if (auto session = ItemByName<IZelSessionCollection, IZelSession>(Held<IZelSessionCollection>().get(),
                                                                     name.get())) {
      *pVal = session.detach();
      return S_OK;
    }
    return Report(E_ZELCONFIG_SESSION_NOT_FOUND, u"Session", name.view());
  });
}

HRESULT ZelConfigStore::get_MasterLocation(BSTR* pVal) {
  return cvplat::Guarded([&] {
    if (!pVal) return Report(E_ZELCONFIG_INVALID_POINTER, u"get_MasterLocation");
    *pVal = nullptr;
    if (master_.missing) return Report(E_ZELCONFIG_MASTER_NOT_FOUND, u"get_MasterLocation");
    if (master_.conflict) return Report(E_ZELCONFIG_MASTER_REGISTRY_CONFLICT, u"get_MasterLocation");
    // An entry that exists but holds no text counts as not found, so a successful call never
    // returns an empty location.
    if (!master_.value || master_.value->empty())
      return Report(E_ZELCONFIG_MASTER_NOT_FOUND, u"get_MasterLocation");
    *pVal = cvplat::Bstr(*master_.value).detach();
    return S_OK;
  });
}

HRESULT ZelConfigStore::get_ProcessDefaultLocation(BSTR* pVal) {
  return cvplat::Guarded([&] {
    if (!pVal) return Report(E_ZELCONFIG_INVALID_POINTER, u"get_ProcessDefaultLocation");
    // Read on every call: another store, or other code of the process, may have changed it.
    // The whole value is returned, also beyond 259 characters; nothing is cut off.
    const std::string value = cvplat::GetEnvironment(kProcessDefaultVariable).value_or("");
    // An unset variable reads as empty text and is not an error. The field remembers the value
    // last seen, and the client gets a separate copy.
    processDefaultLocation_ = cvplat::Bstr::FromUtf8(value);
    *pVal = processDefaultLocation_.Copy();
    return S_OK;
  });
}

HRESULT ZelConfigStore::put_ProcessDefaultLocation(BSTR newVal) {
  return cvplat::Guarded([&] {
    cvplat::Bstr value = newVal ? cvplat::Bstr::CopyOf(newVal) : cvplat::Bstr(u"");
    // The environment is changed first, so a failure leaves the field at its former value. The
    // variable belongs to the process, so other stores in it see the new value too.
    if (!cvplat::SetEnvironment(kProcessDefaultVariable, value.utf8())) return E_OUTOFMEMORY;
    processDefaultLocation_ = std::move(value);
    return S_OK;
  });
}

// The table holds accessors and no values, so one static copy serves all stores. Revision and the
// locations are not in it.
std::span<const StoredProperty> ZelConfigStore::DeclareProperties() const {
  static const std::array<StoredProperty, 3> table{{
      {u"Name", StoredType::String, &StoredField<ZelConfigStore, &ZelConfigStore::name_>},
      {u"Description", StoredType::String, &StoredField<ZelConfigStore, &ZelConfigStore::description_>},
      {u"Vendor", StoredType::String, &StoredField<ZelConfigStore, &ZelConfigStore::vendor_>},
  }};
  return table;
}

HRESULT ZelConfigStore::CreateFromFile(BSTR file, IZelConfigStore** result) {
  if (!result) return ReportError(kClassId, E_ZELCONFIG_INVALID_POINTER, u"get_ConfigurationStore");
  *result = nullptr;
  cvplat::ComPtr<IZelConfigStore> store;
  HRESULT hr = CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IZelConfigStore, store.put_void());
  if (FAILED(hr)) return hr;
  // The store is handed over whatever this call returns, so after a failed read the caller gets a
  // failing code together with a store that it must release.
  hr = store->Deserialize(file);
  *result = store.detach();
  return hr;
}

std::span<const cvplat::DispMember> ZelConfigStore::DispatchTable() {
  using I = IZelConfigStore;
  // A property with a getter and a setter has two rows under one id, as with 1 and 17, so 19 ids
  // make 21 rows. Id 0 is the default member in Automation, which here is Name. Clients may have
  // ids compiled in, so existing numbers must stay as they are.
  static const std::array<cvplat::DispMember, 21> table{
      CVPLAT_DISP_GET(I, "Name", 0, get_Name),
      CVPLAT_DISP_GET(I, "Description", 1, get_Description),
      CVPLAT_DISP_PUT(I, "Description", 1, put_Description),
      CVPLAT_DISP_GET(I, "Vendor", 2, get_Vendor),
      CVPLAT_DISP_GET(I, "Revision", 3, get_Revision),
      CVPLAT_DISP_GET(I, "SpecificationMajorVersion", 4, get_SpecificationMajorVersion),
      CVPLAT_DISP_GET(I, "SpecificationMinorVersion", 5, get_SpecificationMinorVersion),
      CVPLAT_DISP_GET(I, "HardwareAssets", 6, get_HardwareAssets),
      CVPLAT_DISP_GET(I, "DriverSessions", 7, get_DriverSessions),
      CVPLAT_DISP_GET(I, "LogicalNames", 8, get_LogicalNames),
      CVPLAT_DISP_GET(I, "Sessions", 9, get_Sessions),
      CVPLAT_DISP_GET(I, "PublishedAPIs", 10, get_PublishedAPIs),
      CVPLAT_DISP_GET(I, "SoftwareModules", 11, get_SoftwareModules),
      CVPLAT_DISP_METHOD(I, "Deserialize", 12, Deserialize, "DataStoreFileSpec"),
      CVPLAT_DISP_METHOD(I, "Serialize", 13, Serialize, "DataStoreFileSpec"),
      CVPLAT_DISP_METHOD(I, "GetDriverSession", 14, GetDriverSession, "LogicalName"),
      CVPLAT_DISP_METHOD(I, "GetSession", 15, GetSession, "LogicalName"),
      CVPLAT_DISP_GET(I, "MasterLocation", 16, get_MasterLocation),
      CVPLAT_DISP_GET(I, "ProcessDefaultLocation", 17, get_ProcessDefaultLocation),
      CVPLAT_DISP_PUT(I, "ProcessDefaultLocation", 17, put_ProcessDefaultLocation),
      CVPLAT_DISP_GET(I, "ActualLocation", 18, get_ActualLocation),
  };
  return table;
}

}  // namespace corvane
