#include "store/config_store.h"

#include <platform/environment.h>
#include <platform/text.h>
#include <platform/version.h>

#include <array>
#include <cstdio>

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

constexpr std::u16string_view kName = u"Corvane Configuration Store (64-bit COM)";
constexpr std::u16string_view kVendor = u"Corvane";
constexpr std::u16string_view kDescription =
    u"Corvane keeps the configuration of instrument drivers, instruments and their sessions.";
constexpr std::u16string_view kFallbackRevision = u"1.6.0.0";

// The library's own file version, "a.b.c.d"; the fallback when the version note cannot be read.
std::u16string LibraryRevision() {
  cvplat::FileVersion version{};
  const std::string path = cvplat::ModulePathOf(reinterpret_cast<const void*>(&LibraryRevision));
  if (path.empty() || !cvplat::ReadFileVersion(path, &version)) return std::u16string(kFallbackRevision);
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", version.parts[0], version.parts[1],
                version.parts[2], version.parts[3]);
  return cvplat::ToUtf16(text);
}

template <class Interface>
HRESULT CreateCollection(REFCLSID clsid, cvplat::ComPtr<Interface>* out) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER,
                          cvplat::InterfaceTraits<Interface>::iid(), out->put_void());
}

template <class Implementation, class Interface>
Implementation* Impl(const cvplat::ComPtr<Interface>& collection) {
  return cvplat::FacetOf<Implementation>(collection.get());
}

}  // namespace

HRESULT ZelConfigStore::FinalConstruct() {
  name_ = cvplat::Bstr(kName);
  vendor_ = cvplat::Bstr(kVendor);
  description_ = cvplat::Bstr(kDescription);
  revision_ = cvplat::Bstr(LibraryRevision());

  HRESULT hr = CreateCollection(CLSID_ZelLogicalNameCollection, &logicalNames_);
  if (SUCCEEDED(hr)) hr = CreateCollection(CLSID_ZelSessionCollection, &sessions_);
  if (SUCCEEDED(hr)) hr = CreateCollection(CLSID_ZelDriverSessionCollection, &driverSessions_);
  if (SUCCEEDED(hr)) hr = CreateCollection(CLSID_ZelHardwareAssetCollection, &hardwareAssets_);
  if (SUCCEEDED(hr)) hr = CreateCollection(CLSID_ZelPublishedAPICollection, &publishedApis_);
  if (SUCCEEDED(hr)) hr = CreateCollection(CLSID_ZelSoftwareModuleCollection, &softwareModules_);
  if (FAILED(hr)) return hr;

  auto* record = new ZelStoreCollections();
  record_ = StoreLink(record);
  record->logicalNames = Impl<ZelLogicalNameCollection>(logicalNames_);
  record->publishedApis = Impl<ZelPublishedAPICollection>(publishedApis_);
  record->softwareModules = Impl<ZelSoftwareModuleCollection>(softwareModules_);
  record->sessions = Impl<ZelSessionCollection>(sessions_);
  record->driverSessions = Impl<ZelDriverSessionCollection>(driverSessions_);
  record->hardwareAssets = Impl<ZelHardwareAssetCollection>(hardwareAssets_);
  if (!record->logicalNames || !record->publishedApis || !record->softwareModules ||
      !record->sessions || !record->driverSessions || !record->hardwareAssets)
    return E_UNEXPECTED;
  record->logicalNames->SetStore(record_);
  record->sessions->SetStore(record_);
  record->driverSessions->SetStore(record_);
  record->hardwareAssets->SetStore(record_);
  record->publishedApis->SetStore(record_);
  record->softwareModules->SetStore(record_);

  deserialized_ = false;
  dataFolder_ = ReadLocationSetting(kZelKey, kDataDirValue);
  master_ = ReadLocationSetting(kConfigServerKey, kMasterStoreValue);
  actualLocation_ = cvplat::Bstr(u"");
  processDefaultLocation_ = cvplat::Bstr(u"");
  return S_OK;
}

ZelConfigStore::~ZelConfigStore() {
  EmptyStore();
  if (ZelStoreCollections* record = record_.get()) {
    // Collections a client still holds behave as collections without a store from now on.
    for (ZelCSComponentBase* collection :
         std::array<ZelCSComponentBase*, 6>{record->logicalNames, record->hardwareAssets,
                                            record->sessions, record->driverSessions,
                                            record->publishedApis, record->softwareModules}) {
      if (collection) collection->ClearStore();
    }
    record->Detach();
  }
  logicalNames_.reset();
  hardwareAssets_.reset();
  sessions_.reset();
  driverSessions_.reset();
  publishedApis_.reset();
  softwareModules_.reset();
}

HRESULT ZelConfigStore::EmptyStore() {
  ZelStoreCollections* record = record_.get();
  if (!record) return E_FAIL;
  if (record->logicalNames) record->logicalNames->Clear();
  if (record->sessions) record->sessions->Clear();
  if (record->driverSessions) record->driverSessions->Clear();
  if (record->hardwareAssets) record->hardwareAssets->Clear();
  if (record->publishedApis) record->publishedApis->Clear();
  if (record->softwareModules) record->softwareModules->Clear();
  return S_OK;
}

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

HRESULT ZelConfigStore::get_HardwareAssets(IZelHardwareAssetCollection** pVal) {
  return GetReference(kClassId, hardwareAssets_, pVal, u"get_HardwareAssets");
}
HRESULT ZelConfigStore::get_DriverSessions(IZelDriverSessionCollection** pVal) {
  return GetReference(kClassId, driverSessions_, pVal, u"get_DriverSessions");
}
HRESULT ZelConfigStore::get_LogicalNames(IZelLogicalNameCollection** pVal) {
  return GetReference(kClassId, logicalNames_, pVal, u"get_LogicalNames");
}
HRESULT ZelConfigStore::get_Sessions(IZelSessionCollection** pVal) {
  return GetReference(kClassId, sessions_, pVal, u"get_Sessions");
}
HRESULT ZelConfigStore::get_PublishedAPIs(IZelPublishedAPICollection** pVal) {
  return GetReference(kClassId, publishedApis_, pVal, u"get_PublishedAPIs");
}
HRESULT ZelConfigStore::get_SoftwareModules(IZelSoftwareModuleCollection** pVal) {
  return GetReference(kClassId, softwareModules_, pVal, u"get_SoftwareModules");
}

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
  cvplat::ComPtr<IZelSession> session;
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_BSTR;
  index.bstrVal = name;  // borrowed for the call
  cvplat::ComPtr<IZelLogicalName> logical;
  if (SUCCEEDED(names->get_Item(index, logical.put())) && logical) logical->get_Session(session.put());
  return session;
}

template <class Collection, class Interface>
cvplat::ComPtr<Interface> ItemByName(Collection* collection, BSTR name) {
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_BSTR;
  index.bstrVal = name;
  cvplat::ComPtr<Interface> found;
  if (FAILED(collection->get_Item(index, found.put()))) found.reset();
  return found;
}

}  // namespace

HRESULT ZelConfigStore::GetDriverSession(BSTR LogicalName, IZelDriverSession** pVal) {
  return cvplat::Guarded([&] {
    if (!pVal) return Report(E_ZELCONFIG_INVALID_POINTER, u"GetDriverSession");
    *pVal = nullptr;
    // An absent name searches as the empty key, which no element can have.
    cvplat::Bstr name = LogicalName ? cvplat::Bstr::CopyOf(LogicalName) : cvplat::Bstr(u"");
    if (auto session = SessionOfLogicalName(logicalNames_.get(), name.get())) {
      if (auto driver = session.As<IZelDriverSession>()) {
        *pVal = driver.detach();
        return S_OK;
      }
    }
    if (auto driver = ItemByName<IZelDriverSessionCollection, IZelDriverSession>(driverSessions_.get(),
                                                                               name.get())) {
      *pVal = driver.detach();
      return S_OK;
    }
    return Report(E_ZELCONFIG_SESSION_NOT_FOUND, u"DriverSession", name.view());
  });
}

HRESULT ZelConfigStore::GetSession(BSTR LogicalName, IZelSession** pVal) {
  return cvplat::Guarded([&] {
    if (!pVal) return Report(E_ZELCONFIG_INVALID_POINTER, u"GetSession");
    *pVal = nullptr;
    cvplat::Bstr name = LogicalName ? cvplat::Bstr::CopyOf(LogicalName) : cvplat::Bstr(u"");
    if (auto session = SessionOfLogicalName(logicalNames_.get(), name.get())) {
      *pVal = session.detach();
      return S_OK;
    }
    if (auto session = ItemByName<IZelSessionCollection, IZelSession>(sessions_.get(), name.get())) {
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
    processDefaultLocation_ = cvplat::Bstr::FromUtf8(value);
    *pVal = processDefaultLocation_.Copy();
    return S_OK;
  });
}

HRESULT ZelConfigStore::put_ProcessDefaultLocation(BSTR newVal) {
  return cvplat::Guarded([&] {
    cvplat::Bstr value = newVal ? cvplat::Bstr::CopyOf(newVal) : cvplat::Bstr(u"");
    if (!cvplat::SetEnvironment(kProcessDefaultVariable, value.utf8())) return E_OUTOFMEMORY;
    processDefaultLocation_ = std::move(value);
    return S_OK;
  });
}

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
  hr = store->Deserialize(file);
  *result = store.detach();
  return hr;
}

std::span<const cvplat::DispMember> ZelConfigStore::DispatchTable() {
  using I = IZelConfigStore;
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
