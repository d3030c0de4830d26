// A small station built through the client's interfaces (a published API, a driver with a
// setting, an instrument, a driver session binding them and a logical name), named after the
// test or thread that builds it, so that no two stores of one test hold the same content.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>
#include <platform/text.h>

#include <stdexcept>
#include <string>

#include "support/error_record.h"

namespace station_testing {

using cvplat::Bstr;
using cvplat::ComPtr;

// A failed step throws with the thread's error record: a worker thread cannot stop its test with
// an assertion, and a fixture's set-up stops at the first failed step.
inline void Check(HRESULT hr, const std::string& step) {
  // Building the message also takes the record off the thread, so whoever catches the exception
  // finds the details only in its text.
  if (FAILED(hr)) throw std::runtime_error(step + " failed: " + testing_support::TakeDescription());
}

// The interface id is derived from I, so the pointer type and the interface asked for cannot
// disagree.
template <class I>
ComPtr<I> Make(REFCLSID clsid) {
  ComPtr<I> object;
  Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, cvplat::InterfaceTraits<I>::iid(),
                         object.put_void()),
        "creating an object");
  return object;
}

inline ComPtr<IZelConfigStore> NewStore() {
  return Make<IZelConfigStore>(CLSID_ZelConfigStore);
}

template <class I, class Declaring>
std::u16string Text(I* object, HRESULT (Declaring::*getter)(BSTR*)) {
  Bstr value;
  Check((object->*getter)(value.put()), "reading a text");
  // Copies the characters, because the view refers to value, which is gone once the function
  // returns.
  return std::u16string(value.view());
}

struct StationNames {
  std::u16string logicalName;
  std::u16string session;
  std::u16string asset;
  std::u16string module;
  std::u16string resource;
};

// The number goes into every name, so different numbers never share one: 3 gives DMM3,
// BenchSession3, "Bench meter 3", Driver3 and GPIB0::3::INSTR. The initializers follow the field
// order of StationNames and must move with it.
inline StationNames NamesFor(int thread) {
  const std::u16string tag = cvplat::ToUtf16(std::to_string(thread));
  return {u"DMM" + tag, u"BenchSession" + tag, u"Bench meter " + tag, u"Driver" + tag,
          u"GPIB0::" + tag + u"::INSTR"};
}

// Objects are named before they join a collection, and the API, driver, instrument and session are
// in the store before another object refers to them. A failed step throws and leaves the store
// with whatever was added up to then.
inline void BuildStation(IZelConfigStore* store, const StationNames& names) {
  auto api = Make<IZelPublishedAPI>(CLSID_ZelPublishedAPI);
  Check(api->put_Name(Bstr(u"Dmm").get()), "naming the API");
  Check(api->put_MajorVersion(4), "API version");
  Check(api->put_Type(Bstr(u"COM").get()), "API type");
  ComPtr<IZelPublishedAPICollection> apis;
  Check(store->get_PublishedAPIs(apis.put()), "reading the store's APIs");
  Check(apis->Add(api.get()), "adding the API");

  auto module = Make<IZelSoftwareModule2>(CLSID_ZelSoftwareModule);
  Check(module->put_Name(Bstr(names.module).get()), "naming the driver");
  // The path is derived from the driver's name: Driver3 gives /opt/acme/lib/libDriver3.so.
  Check(module->put_ModulePath64(Bstr(u"/opt/acme/lib/lib" + names.module + u".so").get()),
        "module path");
  ComPtr<IZelSoftwareModuleCollection> modules;
  Check(store->get_SoftwareModules(modules.put()), "reading the store's drivers");
  // The driver is held as IZelSoftwareModule2 but asked for as IZelSoftwareModule here and when
  // the session is bound to it.
  Check(modules->Add(module.As<IZelSoftwareModule>().get()), "adding the driver");
  ComPtr<IZelPublishedAPICollection> moduleApis;
  Check(module->get_PublishedAPIs(moduleApis.put()), "reading the driver's APIs");
  // Adds the same API object that went into the store's collection, not a second one with equal
  // fields.
  Check(moduleApis->Add(api.get()), "publishing the API");
  auto timeout = Make<IZelInteger>(CLSID_ZelInteger);
  Check(timeout->put_Name(Bstr(u"Timeout").get()), "naming the setting");
  // The setting, like the API's name, version and type, is the same in every station; only the
  // values from names tell stations apart.
  Check(timeout->put_Value(2000), "setting the timeout");
  ComPtr<IZelDataComponentCollection> settings;
  Check(module->get_DataComponents(settings.put()), "reading the driver's settings");
  Check(settings->Add(timeout.As<IZelDataComponent>().get()), "adding the setting");

  auto asset = Make<IZelHardwareAsset>(CLSID_ZelHardwareAsset);
  Check(asset->put_Name(Bstr(names.asset).get()), "naming the instrument");
  Check(asset->put_IOResourceDescriptor(Bstr(names.resource).get()), "resource descriptor");
  ComPtr<IZelHardwareAssetCollection> assets;
  Check(store->get_HardwareAssets(assets.put()), "reading the store's instruments");
  Check(assets->Add(asset.get()), "adding the instrument");

  auto session = Make<IZelDriverSession>(CLSID_ZelDriverSession);
  Check(session->put_Name(Bstr(names.session).get()), "naming the session");
  ComPtr<IZelDriverSessionCollection> sessions;
  Check(store->get_DriverSessions(sessions.put()), "reading the store's driver sessions");
  Check(sessions->Add(session.get()), "adding the session");
  // The session is already in the store's collection when its instrument and driver are bound.
  Check(session->putref_HardwareAsset(asset.get()), "binding the instrument");
  Check(session->putref_SoftwareModule(module.As<IZelSoftwareModule>().get()),
        "binding the driver");

  auto logical = Make<IZelLogicalName>(CLSID_ZelLogicalName);
  Check(logical->put_Name(Bstr(names.logicalName).get()), "naming the logical name");
  Check(logical->putref_Session(session.As<IZelSession>().get()), "pointing the logical name");
  ComPtr<IZelLogicalNameCollection> logicalNames;
  Check(store->get_LogicalNames(logicalNames.put()), "reading the store's logical names");
  Check(logicalNames->Add(logical.get()), "adding the logical name");
}

// What a driver loader gets for a logical name, "session | driver | instrument address", in UTF-8
// so that a mismatch prints readably.
inline std::string Resolve(IZelConfigStore* store, const std::u16string& logicalName) {
  ComPtr<IZelDriverSession> driver;
  // A name that does not resolve throws here with the store's own description, so a caller never
  // gets a partial line.
  Check(store->GetDriverSession(Bstr(logicalName).get(), driver.put()), "GetDriverSession");
  ComPtr<IZelHardwareAsset> asset;
  Check(driver->get_HardwareAsset(asset.put()), "reading the session's instrument");
  // The driver's name is read from the session, not from the module object, while the address
  // comes from the instrument itself.
  return cvplat::ToUtf8(Text(driver.get(), &IZelSession::get_Name) + u" | " +
                        Text(driver.get(), &IZelSession::get_SoftwareModuleName) + u" | " +
                        Text(asset.get(), &IZelHardwareAsset::get_IOResourceDescriptor));
}

// Has to keep the order and separators of Resolve, since the two strings are meant to be compared.
// For the names of 3 it gives "BenchSession3 | Driver3 | GPIB0::3::INSTR".
inline std::string Expected(const StationNames& names) {
  return cvplat::ToUtf8(names.session + u" | " + names.module + u" | " + names.resource);
}

}  // namespace station_testing
