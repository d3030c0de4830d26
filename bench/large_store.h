// A generator of a large store with the shape of a busy test station (many drivers with settings
// and physical-name trees, thousands of driver sessions bound to them, a logical name for every
// session), built through the public interfaces with the helpers tests share.
#pragma once

#include <corvane/corvane.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "support/store_building.h"

namespace store_building {

inline Bstr Utf8(std::string_view text) { return Bstr::FromUtf8(text); }

// Zero-pads n to at least six digits, so 7 with the prefix "Driver" gives "Driver000007" and names
// sort as text in number order up to 999999. Text past 47 characters is cut to fit the buffer.
// Other benchmarks rebuild these names to look entries up, so prefix and padding have to stay in
// step with them.
inline Bstr Numbered(const char* prefix, int n) {
  char text[48];
  std::snprintf(text, sizeof text, "%s%06d", prefix, n);
  return Bstr::FromUtf8(text);
}

// Sets the head every data component shares.
inline void SetHead(IZelDataComponent* component, const Bstr& name, const char* usedInSession,
                    const char* description) {
  component->put_Name(name.get());
  // The temporary Bstr lives until the end of the full statement, so the pointer from get() is
  // valid for the whole call but not after it.
  component->put_Description(Utf8(description).get());
  component->put_UsedInSession(Utf8(usedInSession).get());
  component->put_HelpContextID(1000);
  component->put_HelpFilePath(Utf8("/usr/share/doc/drivers/help.html").get());
}

// Entry counts multiply with the per-entry counts. By default each module brings 81 objects:
// itself, 20 settings, 20 physical names and 40 ranges.
struct LargeStoreShape {
  int publishedApis = 50;
  int modules = 500;
  int settingsPerModule = 20;  // the first requiredPerModule of them are "Required"
  // Weighs more than it seems, because every session bound to a module gets its own copies: 4 for
  // each of 5000 sessions makes 20 000 objects.
  int requiredPerModule = 4;
  int physicalNamesPerModule = 20;
  int rangesPerPhysicalName = 2;
  int hardwareAssets = 500;
  int driverSessions = 5000;
  int virtualNamesPerSession = 3;
  int logicalNames = 5000;
};

// The default shape (about 100 000 objects) with its drivers, instruments, sessions and logical
// names scaled; the per-entry shape stays.
inline LargeStoreShape ScaledShape(double scale) {
  LargeStoreShape shape;
  // Rounds to the nearest whole number and never goes below 1, so a tiny scale still leaves one
  // entry of each scaled kind. A scale of 0.25 turns 500 modules into 125 and 5000 sessions into
  // 1250.
  const auto times = [scale](int n) { return std::max(1, static_cast<int>(n * scale + 0.5)); };
  shape.modules = times(shape.modules);
  shape.hardwareAssets = times(shape.hardwareAssets);
  shape.driverSessions = times(shape.driverSessions);
  shape.logicalNames = times(shape.logicalNames);
  return shape;
}

// Fills an empty store and returns the number of objects it holds (entries, data components,
// names and ranges; every object the store file has an element with "id" for).
inline long BuildLargeStore(IZelConfigStore* store, const LargeStoreShape& shape) {
  long objects = 0;
  ComPtr<IZelPublishedAPICollection> apis;
  ComPtr<IZelSoftwareModuleCollection> modules;
  ComPtr<IZelHardwareAssetCollection> assets;
  ComPtr<IZelDriverSessionCollection> driverSessions;
  ComPtr<IZelLogicalNameCollection> logicalNames;
  store->get_PublishedAPIs(apis.put());
  store->get_SoftwareModules(modules.put());
  store->get_HardwareAssets(assets.put());
  store->get_DriverSessions(driverSessions.put());
  store->get_LogicalNames(logicalNames.put());

  // Holds just the APIs the store accepted, so later references point at members of the store. The
  // module, asset and session lists below follow the same rule, which is why the sections run in
  // this order: each refers to entries made before it.
  std::vector<ComPtr<IZelPublishedAPI>> apiList;
  for (int a = 0; a < shape.publishedApis; ++a) {
    auto api = Make<IZelPublishedAPI>(CLSID_ZelPublishedAPI);
    api->put_Name(Numbered("InstrumentClass", a).get());
    // Versions cycle through majors 1 to 4 and minors 0 to 2; API 5 becomes 2.2 of type "COM".
    api->put_MajorVersion(1 + a % 4);
    api->put_MinorVersion(a % 3);
    api->put_Type(Utf8(a % 2 ? "COM" : "C").get());
    if (SUCCEEDED(apis->Add(api.get()))) {
      apiList.push_back(api);
      ++objects;
    }
  }

  std::vector<ComPtr<IZelSoftwareModule>> moduleList;
  for (int m = 0; m < shape.modules; ++m) {
    auto module = Make<IZelSoftwareModule2>(CLSID_ZelSoftwareModule);
    const Bstr name = Numbered("Driver", m);
    module->put_Name(name.get());
    // The ampersand has to be escaped in XML, so saving the store exercises that path too.
    module->put_Description(Utf8("Instrument driver for the 34000 series & compatibles").get());
    module->put_ProgID(Utf8("Vendor.Driver" + std::to_string(m)).get());
    module->put_Prefix(Utf8("drv" + std::to_string(m)).get());
    module->put_SupportedInstrumentModels(Utf8("M3401,M3402,M3403,M3404").get());
    module->put_ModulePath32(Utf8("/opt/drivers/lib32/libdriver" + std::to_string(m) + ".so").get());
    module->put_ModulePath64(Utf8("/opt/drivers/lib64/libdriver" + std::to_string(m) + ".so").get());
    module->put_AssemblyQualifiedClassName(Utf8("Vendor.Drivers.Driver" + std::to_string(m)).get());
    ComPtr<IZelDataComponentCollection> settings;
    module->get_DataComponents(settings.put());
    for (int s = 0; s < shape.settingsPerModule; ++s) {
      // With the defaults, settings 0 to 3 are "Required"; after them odd numbers are "Optional"
      // and even ones "None".
      const char* used = s < shape.requiredPerModule ? "Required" : (s % 2 ? "Optional" : "None");
      const Bstr settingName = Numbered("Setting", s);
      ComPtr<IZelDataComponent> component;
      // Five value types take turns, four settings of each by default. The four required ones are
      // thus an integer, a real, a string and a boolean.
      switch (s % 5) {
        case 0: {
          auto value = Make<IZelInteger>(CLSID_ZelInteger);
          value->put_Units(Utf8("ms").get());
          value->put_Value(2000 + s);
          component = value;
          break;
        }
        case 1: {
          auto value = Make<IZelReal>(CLSID_ZelReal);
          value->put_Units(Utf8("V").get());
          value->put_Value(0.1 * s + 1e-3);
          component = value;
          break;
        }
        case 2: {
          auto value = Make<IZelString>(CLSID_ZelString);
          value->put_Value(Utf8("TCPIP0::192.168.1.10::inst0::INSTR").get());
          component = value;
          break;
        }
        case 3: {
          auto value = Make<IZelBoolean>(CLSID_ZelBoolean);
          // Cases recur every five settings, which flips the parity: setting 3 is true, 8 false,
          // 13 true.
          value->put_Value(s % 2 ? VARIANT_TRUE : VARIANT_FALSE);
          component = value;
          break;
        }
        default: {
          // An API reference is never left at "None": setting 4 starts as "None" and becomes
          // "Optional". Without any API to point at, even a required one is lowered to "Optional".
          // This has to happen before SetHead below writes the usage.
          if (apiList.empty() || used[0] == 'N') used = "Optional";
          auto value = Make<IZelAPIReference>(CLSID_ZelAPIReference);
          value->put_Value(Utf8("Measurement interface").get());
          // Adding m shifts the choice from module to module: with 50 APIs, module 49 and setting
          // 4 pick API 3.
          if (!apiList.empty()) value->putref_PublishedAPI(apiList[(m + s) % apiList.size()].get());
          component = value;
          break;
        }
      }
      SetHead(component.get(), settingName, used, "A setting of the driver");
      if (SUCCEEDED(settings->Add(component.get()))) ++objects;
    }
    ComPtr<IZelPhysicalNameCollection> physicalNames;
    module->get_PhysicalNames(physicalNames.put());
    for (int p = 0; p < shape.physicalNamesPerModule; ++p) {
      auto physical = Make<IZelPhysicalName>(CLSID_ZelPhysicalName);
      physical->put_Name(Numbered("Channel", p).get());
      physical->put_RCName(Numbered("CH", p).get());
      ComPtr<IZelPhysicalRangeCollection> ranges;
      physical->get_PhysicalRanges(ranges.put());
      for (int r = 0; r < shape.rangesPerPhysicalName; ++r) {
        auto range = Make<IZelPhysicalRange>(CLSID_ZelPhysicalRange);
        range->put_Name(Numbered("Bank", r).get());
        // Ranges adjoin without overlapping: 0 to 15, then 16 to 31.
        range->put_Min(r * 16);
        range->put_Max(r * 16 + 15);
        if (SUCCEEDED(ranges->Add(range.get()))) ++objects;
      }
      if (SUCCEEDED(physicalNames->Add(physical.get()))) ++objects;
    }
    if (SUCCEEDED(modules->Add(module.get()))) {
      ++objects;
      // The link is made once the module has joined the store, and it is not counted because it
      // adds no object, only a reference to an API already counted.
      ComPtr<IZelPublishedAPICollection> implemented;
      module->get_PublishedAPIs(implemented.put());
      if (!apiList.empty()) implemented->Add(apiList[m % apiList.size()].get());
      moduleList.push_back(ComPtr<IZelSoftwareModule>(module.get()));
    }
  }

  std::vector<ComPtr<IZelHardwareAsset>> assetList;
  for (int h = 0; h < shape.hardwareAssets; ++h) {
    auto asset = Make<IZelHardwareAsset>(CLSID_ZelHardwareAsset);
    asset->put_Name(Numbered("Instrument", h).get());
    asset->put_Description(Utf8("Rack 3, slot " + std::to_string(h)).get());
    // Splitting h by 250 keeps the last number at 249 or less and each descriptor distinct; h =
    // 260 ends in 1 and 10.
    asset->put_IOResourceDescriptor(Utf8("TCPIP0::10.0." + std::to_string(h / 250) + "." +
                                         std::to_string(h % 250) + "::inst0::INSTR").get());
    ComPtr<IZelDataComponentCollection> facts;
    asset->get_DataComponents(facts.put());
    auto serial = Make<IZelString>(CLSID_ZelString);
    serial->put_Value(Numbered("SN", h).get());
    SetHead(serial.get(), Utf8("SerialNumber"), "None", "Serial number");
    if (SUCCEEDED(facts->Add(serial.get()))) ++objects;
    if (SUCCEEDED(assets->Add(asset.get()))) {
      ++objects;
      assetList.push_back(asset);
    }
  }

  std::vector<ComPtr<IZelDriverSession>> sessionList;
  for (int d = 0; d < shape.driverSessions; ++d) {
    auto session = Make<IZelDriverSession>(CLSID_ZelDriverSession);
    session->put_Name(Numbered("Session", d).get());
    session->put_Description(Utf8("Station session").get());
    session->put_DriverSetup(Utf8("Model=M3401; Trace=false").get());
    session->put_Simulate(d % 3 == 0 ? VARIANT_TRUE : VARIANT_FALSE);
    ComPtr<IZelVirtualNameCollection> virtualNames;
    session->get_VirtualNames(virtualNames.put());
    for (int v = 0; v < shape.virtualNamesPerSession; ++v) {
      auto name = Make<IZelVirtualName>(CLSID_ZelVirtualName);
      name->put_Name(Numbered("Input", v).get());
      // Matches the physical names given to the modules above, so virtualNamesPerSession should
      // not exceed physicalNamesPerModule if every name is to have a counterpart.
      name->put_MapTo(Numbered("Channel", v).get());
      ComPtr<IZelVirtualRangeCollection> ranges;
      name->get_VirtualRanges(ranges.put());
      auto range = Make<IZelVirtualRange>(CLSID_ZelVirtualRange);
      range->put_Name(Utf8("Bank000000").get());
      range->put_Min(0);
      range->put_Max(7);
      // Steps by 8, the width of the range 0 to 7, giving starts of 0, 8 and 16.
      range->put_StartingPhysicalIndex(v * 8);
      if (SUCCEEDED(ranges->Add(range.get()))) ++objects;
      if (SUCCEEDED(virtualNames->Add(name.get()))) ++objects;
    }
    if (SUCCEEDED(driverSessions->Add(session.get()))) {
      ++objects;
      // The remainder spreads sessions evenly: by default session 501 gets asset 1 and module 1,
      // and each module serves ten sessions.
      if (!assetList.empty()) session->putref_HardwareAsset(assetList[d % assetList.size()].get());
      if (!moduleList.empty()) session->putref_SoftwareModule(moduleList[d % moduleList.size()].get());
      // Binding copied the module's required settings.
      ComPtr<IZelDataComponentCollection> settings;
      session->get_DataComponents(settings.put());
      // The copies never passed through an Add here, so they are counted from the session's own
      // collection, which must happen after the module is set.
      LONG count = 0;
      settings->get_Count(&count);
      objects += count;
      sessionList.push_back(session);
    }
  }

  for (int l = 0; l < shape.logicalNames; ++l) {
    auto logical = Make<IZelLogicalName>(CLSID_ZelLogicalName);
    // The resolve index benchmark asks for Station000000 to Station004999, so this prefix and the
    // default of 5000 names belong together with it.
    logical->put_Name(Numbered("Station", l).get());
    logical->put_Description(Utf8("Logical name for a station instrument").get());
    // By default each session gets exactly one logical name; with no sessions the names are still
    // added, unbound.
    if (!sessionList.empty()) logical->putref_Session(sessionList[l % sessionList.size()].get());
    if (SUCCEEDED(logicalNames->Add(logical.get()))) ++objects;
  }
  // When every Add succeeds, the default shape gives 50 APIs, 40 500 objects for modules, 1000 for
  // assets, 35 000 for sessions with their names and ranges, 20 000 copied settings and 5000
  // logical names: 101 550.
  return objects;
}

}  // namespace store_building
