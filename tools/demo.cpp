// The main job: a driver loader's first steps against the store. Creates the store through the
// object runtime, prints what it says about itself and where its files are, records a small
// station (a published API, a driver with its settings, an instrument, a driver session that
// binds them with a virtual-name map, and the logical name DMM1), then resolves "DMM1" as a driver
// loader would and prints what it gets.
//
// Unless CORVANE_REGISTRY is set, the program works on a registry file of its own in a scratch
// folder, with the master store and data folder set in both registry views.
#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/bstr_string.h>
#include <platform/collection_access.h>
#include <platform/com_ptr.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using cvplat::Bstr;
using cvplat::ComPtr;

std::string DescribeFailure(HRESULT hr) {
  // The text needs 11 bytes: "0x", eight hex digits and the terminator. HRESULT is signed, so it
  // is cast for %X; E_FAIL, for example, comes out as 0x80004005.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  ComPtr<IErrorInfo> info;
  // GetErrorInfo hands over the thread's error object and clears it, so this must run right after
  // the failing call and gives the description only once. With no object it returns S_FALSE, which
  // is a success code; hence the comparison with S_OK instead of FAILED.
  if (GetErrorInfo(0, info.put()) != S_OK || !info) return std::string(code);
  Bstr description;
  info->GetDescription(description.put());
  return std::string(code) + " \"" + description.utf8() + "\"";
}

// Building the station must not fail; if it does, the store's own description says why.
void Check(HRESULT hr, const char* step) {
  // The exception ends the whole station run: main catches it, prints the text and exits with 1.
  // Success codes other than S_OK pass.
  if (FAILED(hr)) throw std::runtime_error(std::string(step) + " failed: " + DescribeFailure(hr));
}

template <class I>
ComPtr<I> Make(REFCLSID clsid) {
  ComPtr<I> object;
  // The interface id comes from the same type as the returned pointer, so the two cannot disagree.
  // Callers name only the interface and the class id.
  Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, cvplat::InterfaceTraits<I>::iid(),
                         object.put_void()),
        "creating an object");
  return object;
}

template <class I, class Declaring>
std::string Text(I* object, HRESULT (Declaring::*getter)(BSTR*)) {
  Bstr value;
  // A failed read becomes a visible marker instead of an exception, so one bad property does not
  // stop the listing.
  if (FAILED((object->*getter)(value.put()))) return "<unreadable>";
  return value.utf8();
}

// Unlike Text, this prints the reason for a failure beside the label, which suits the store's own
// properties. The label is padded to 26 characters so that the values line up.
void PrintText(const char* label, IZelConfigStore* store, HRESULT (IZelConfigStore::*getter)(BSTR*)) {
  Bstr value;
  const HRESULT hr = (store->*getter)(value.put());
  if (SUCCEEDED(hr)) {
    std::printf("%-26s %s\n", label, value.utf8().c_str());
  } else {
    std::printf("%-26s failed: %s\n", label, DescribeFailure(hr).c_str());
  }
}

void SetBothViews(const char* key, const char* name, const std::string& value) {
  // The 32-bit and 64-bit registry views are separate trees, so the value is written once into
  // each; a reader of either kind then finds the same setting.
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
      continue;
    // The size of a REG_SZ value counts the terminating zero, hence size() + 1.
    RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(handle);
  }
}

// A registry and data folder of the demo's own, so the demo never touches the machine's settings.
std::filesystem::path PrepareScratchRegistry() {
  // mkdtemp writes the unique suffix over the X characters in place, so the pattern must be a
  // writable array and not a pointer to a literal.
  char pattern[] = "/tmp/corvane-demo-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  // The variable has to be set before the SetBothViews calls below, as those writes are meant for
  // the scratch file.
  setenv("CORVANE_REGISTRY", (folder / "registry.txt").c_str(), 1);
  // copy_file does not create missing folders, so the data folder must exist before the schema is
  // copied into it.
  std::filesystem::create_directories(folder / "data");
  // The schema every store file is checked against lives in the data folder.
  std::filesystem::copy_file(CORVANE_SCHEMA_FILE, folder / "data" / "ZelConfigurationStore_1-6.xsd");
  SetBothViews("SOFTWARE\\ZEL", "ZelDataDir", (folder / "data").string());
  SetBothViews("SOFTWARE\\ZEL\\CONFIGURATIONSERVER", "MasterStore", (folder / "data" / "master.xml").string());
  return folder;
}

ComPtr<IZelDataComponentCollection> SettingsOf(IZelSoftwareModule* module) {
  ComPtr<IZelDataComponentCollection> settings;
  Check(module->get_DataComponents(settings.put()), "reading the module's settings");
  return settings;
}

// A setting: name, usage and description common to every kind, then the kind's own value.
template <class Kind>
ComPtr<IZelDataComponent> Setting(REFCLSID clsid, const char16_t* name, const char16_t* usage,
                                  const char16_t* description, void (*value)(Kind*)) {
  // The value callback is a plain function pointer, so only lambdas without captures fit. Callers
  // must also spell out Kind, because it cannot be deduced from a lambda.
  auto setting = Make<Kind>(clsid);
  Check(setting->put_Name(Bstr(name).get()), "naming a setting");
  Check(setting->put_UsedInSession(Bstr(usage).get()), "setting UsedInSession");
  Check(setting->put_Description(Bstr(description).get()), "describing a setting");
  value(setting.get());
  // The collections take IZelDataComponent, so the specific kind is dropped here; ValueOf later
  // finds it again by asking for each interface. The word template is needed because the type of
  // setting depends on Kind.
  return setting.template As<IZelDataComponent>();
}

// Builds the driver entry with its settings but adds it to no store; BuildStation does that. The
// result is an IZelSoftwareModule2, so callers convert it with As where a call takes the plain
// IZelSoftwareModule.
ComPtr<IZelSoftwareModule2> BuildDriver() {
  auto module = Make<IZelSoftwareModule2>(CLSID_ZelSoftwareModule);
  Check(module->put_Name(Bstr(u"ACME34401").get()), "naming the driver");
  Check(module->put_Description(Bstr(u"Driver for the 34401 digital multimeter").get()), "describing the driver");
  Check(module->put_ProgID(Bstr(u"ACME34401.ACME34401.1").get()), "ProgID");
  Check(module->put_ModulePath64(Bstr(u"/opt/acme/lib/libacme34401.so").get()), "ModulePath64");
  Check(module->put_ModulePath32(Bstr(u"/opt/acme/lib32/libacme34401.so").get()), "ModulePath32");
  Check(module->put_Prefix(Bstr(u"acme34401").get()), "Prefix");
  Check(module->put_SupportedInstrumentModels(Bstr(u"34401A, 34410A").get()), "models");
  ComPtr<IZelPublishedAPICollection> apis;
  Check(module->get_PublishedAPIs(apis.put()), "reading the driver's APIs");

  auto settings = SettingsOf(module.get());
  // The temporary that Setting returns lives until the end of the whole statement, so the raw
  // pointer is valid while Add runs. ValueOf will show this setting as "2000 ms".
  Check(settings->Add(Setting<IZelInteger>(CLSID_ZelInteger, u"Timeout", u"Required", u"I/O timeout",
                                           [](IZelInteger* s) {
                                             s->put_Value(2000);
                                             s->put_Units(Bstr(u"ms").get());
                                           }).get()),
        "adding Timeout");
  Check(settings->Add(Setting<IZelString>(CLSID_ZelString, u"TriggerSource", u"Optional", u"Trigger source",
                                          [](IZelString* s) { s->put_Value(Bstr(u"Immediate").get()); })
                          .get()),
        "adding TriggerSource");

  // The configurable initial settings: only the required member reaches a session.
  auto configurable = Make<IZelStructure>(CLSID_ZelStructure);
  // The structure is made by hand and not through Setting, because it carries members instead of a
  // value and is given no usage or description.
  Check(configurable->put_Name(Bstr(u"Configurable Initial Settings").get()), "naming the structure");
  ComPtr<IZelDataComponentCollection> members;
  Check(configurable->get_DataComponents(members.put()), "reading the structure's members");
  // The members go into the structure's own collection, not the module's, so PrintSettings lists
  // them one level deeper.
  Check(members->Add(Setting<IZelReal>(CLSID_ZelReal, u"Range", u"Required", u"Measurement range",
                                       [](IZelReal* s) {
                                         s->put_Value(10.0);
                                         s->put_Units(Bstr(u"V").get());
                                       }).get()),
        "adding Range");
  Check(members->Add(Setting<IZelBoolean>(CLSID_ZelBoolean, u"AutoZero", u"Optional", u"Automatic zero",
                                          [](IZelBoolean* s) { s->put_Value(VARIANT_TRUE); })
                         .get()),
        "adding AutoZero");
  Check(settings->Add(configurable.As<IZelDataComponent>().get()), "adding the structure");
  return module;
}

// Gives a name that maps as it stands, with no ranges; the caller adds ranges where it needs them,
// as for Scan.
ComPtr<IZelVirtualName> VirtualName(const char16_t* name, const char16_t* mapTo) {
  auto virtualName = Make<IZelVirtualName>(CLSID_ZelVirtualName);
  Check(virtualName->put_Name(Bstr(name).get()), "naming a virtual name");
  Check(virtualName->put_MapTo(Bstr(mapTo).get()), "mapping a virtual name");
  return virtualName;
}

// The station: one API, one driver, one instrument, one driver session, the logical name DMM1.
void BuildStation(IZelConfigStore* store) {
  // Objects join the store before another object refers to them: the API before the driver
  // publishes it, the driver and instrument before the session binds them, the session before DMM1
  // points at it. Keep that order when adding to the station, so that no reference leads outside
  // the store.
  auto api = Make<IZelPublishedAPI>(CLSID_ZelPublishedAPI);
  Check(api->put_Name(Bstr(u"Dmm").get()), "naming the API");
  Check(api->put_MajorVersion(4), "API version");
  Check(api->put_MinorVersion(1), "API version");
  Check(api->put_Type(Bstr(u"COM").get()), "API type");
  ComPtr<IZelPublishedAPICollection> apis;
  Check(store->get_PublishedAPIs(apis.put()), "reading the store's APIs");
  Check(apis->Add(api.get()), "adding the API");

  auto module = BuildDriver();
  ComPtr<IZelSoftwareModuleCollection> modules;
  Check(store->get_SoftwareModules(modules.put()), "reading the store's drivers");
  Check(modules->Add(module.As<IZelSoftwareModule>().get()), "adding the driver");
  ComPtr<IZelPublishedAPICollection> moduleApis;
  Check(module->get_PublishedAPIs(moduleApis.put()), "reading the driver's APIs");
  // This is the same API object that was added to the store above, not a second one with equal
  // values.
  Check(moduleApis->Add(api.get()), "publishing the API");

  auto asset = Make<IZelHardwareAsset>(CLSID_ZelHardwareAsset);
  Check(asset->put_Name(Bstr(u"Bench DMM").get()), "naming the instrument");
  Check(asset->put_IOResourceDescriptor(Bstr(u"GPIB0::22::INSTR").get()), "resource descriptor");
  ComPtr<IZelHardwareAssetCollection> assets;
  Check(store->get_HardwareAssets(assets.put()), "reading the store's instruments");
  Check(assets->Add(asset.get()), "adding the instrument");

  auto session = Make<IZelDriverSession>(CLSID_ZelDriverSession);
  Check(session->put_Name(Bstr(u"BenchDmmSession").get()), "naming the session");
  ComPtr<IZelDriverSessionCollection> driverSessions;
  Check(store->get_DriverSessions(driverSessions.put()), "reading the store's driver sessions");
  // The session joins the store first and is bound afterwards, so both bindings are made on an
  // object that the store already holds.
  Check(driverSessions->Add(session.get()), "adding the session");
  Check(session->putref_HardwareAsset(asset.get()), "binding the instrument");
  Check(session->putref_SoftwareModule(module.As<IZelSoftwareModule>().get()), "binding the driver");
  Check(session->put_Simulate(VARIANT_TRUE), "Simulate");
  Check(session->put_DriverSetup(Bstr(u"Model=34401A").get()), "DriverSetup");

  // The application's names for the meter's channels, one of them a range of channels.
  ComPtr<IZelVirtualNameCollection> virtualNames;
  Check(session->get_VirtualNames(virtualNames.put()), "reading the virtual names");
  Check(virtualNames->Add(VirtualName(u"Input", u"Front").get()), "adding Input");
  auto scan = VirtualName(u"Scan", u"Channel");
  ComPtr<IZelVirtualRangeCollection> ranges;
  Check(scan->get_VirtualRanges(ranges.put()), "reading the ranges");
  // Bank is only the label of the range; the mapped names are built from the virtual name and
  // MapTo. Index 1 goes to 101 and index 8 to 101 + (8 - 1) = 108, so Scan8 stands for Channel108.
  auto range = Make<IZelVirtualRange>(CLSID_ZelVirtualRange);
  Check(range->put_Name(Bstr(u"Bank").get()), "naming the range");
  Check(range->put_Min(1), "range Min");
  Check(range->put_Max(8), "range Max");
  Check(range->put_StartingPhysicalIndex(101), "range start");
  Check(ranges->Add(range.get()), "adding the range");
  Check(virtualNames->Add(scan.get()), "adding Scan");

  // The logical name differs from the session's name, BenchDmmSession, so looking up DMM1 has to
  // pass through this object.
  auto logicalName = Make<IZelLogicalName>(CLSID_ZelLogicalName);
  Check(logicalName->put_Name(Bstr(u"DMM1").get()), "naming the logical name");
  Check(logicalName->putref_Session(session.As<IZelSession>().get()), "pointing DMM1 at the session");
  ComPtr<IZelLogicalNameCollection> logicalNames;
  Check(store->get_LogicalNames(logicalNames.put()), "reading the store's logical names");
  Check(logicalNames->Add(logicalName.get()), "adding DMM1");
}

// The element at a 1-based position, or none.
template <class Element, class Collection>
ComPtr<Element> ItemAt(Collection* collection, LONG position) {
  ComPtr<Element> item;
  // A failed lookup gives an empty pointer, so callers need just one test and can skip the
  // position.
  if (FAILED(collection->get_Item(cvplat::PositionIndex(position), item.put()))) item.reset();
  return item;
}

// A setting's value as text, units included. Built by appending: GCC 12 warns falsely about
// string concatenation in optimised builds.
std::string ValueOf(IZelDataComponent* setting) {
  // The raw pointer is wrapped so that As can ask it for other interfaces. The first kind that
  // answers decides the text. A structure matches none of the branches and yields an empty string;
  // its members are printed by PrintSettings.
  const ComPtr<IZelDataComponent> s(setting);
  char number[64] = "";
  std::string text;
  if (auto integer = s.As<IZelInteger>()) {
    LONG value = 0;
    integer->get_Value(&value);
    // The format ends in a space so that the units can follow directly: 2000 and "ms" give "2000
    // ms". Without units the space stays at the end.
    std::snprintf(number, sizeof number, "%d ", value);
    text.append(number).append(Text(integer.get(), &IZelInteger::get_Units));
  } else if (auto real = s.As<IZelReal>()) {
    DOUBLE value = 0;
    real->get_Value(&value);
    // %g drops needless zeros, so the 10.0 of Range prints as 10 and becomes "10 V" with its
    // units.
    std::snprintf(number, sizeof number, "%g ", value);
    text.append(number).append(Text(real.get(), &IZelReal::get_Units));
  } else if (auto boolean = s.As<IZelBoolean>()) {
    VARIANT_BOOL value = 0;
    boolean->get_Value(&value);
    // VARIANT_TRUE is -1, so the test is for nonzero and not for 1.
    text.append(value ? "true" : "false");
  } else if (auto string = s.As<IZelString>()) {
    // The quotes tell an empty string from a setting that has no value to show.
    text.append(1, '"').append(Text(string.get(), &IZelString::get_Value)).append(1, '"');
  } else if (auto reference = s.As<IZelAPIReference>()) {
    text.append(Text(reference.get(), &IZelAPIReference::get_Value));
  }
  return text;
}

void PrintSettings(IZelDataComponentCollection* settings, int depth) {
  const LONG count = cvplat::CountOrZero(settings);
  // Positions in these collections start at 1, so the loop runs up to and including count.
  for (LONG position = 1; position <= count; ++position) {
    const auto setting = ItemAt<IZelDataComponent>(settings, position);
    if (!setting) continue;
    // Indent and name column add up to 32 at each depth, 2 + 30 at the top and 4 + 28 one level
    // down, so the columns after the name stay aligned. The empty string with a * width prints
    // just the padding.
    std::printf("%*s%-*s %-10s %-9s %s\n", 2 + 2 * depth, "", 30 - 2 * depth,
                Text(setting.get(), &IZelDataComponent::get_Name).c_str(),
                Text(setting.get(), &IZelDataComponent::get_Type).c_str(),
                Text(setting.get(), &IZelDataComponent::get_UsedInSession).c_str(), ValueOf(setting.get()).c_str());
    // Members follow directly below their structure, since the recursion runs before the next
    // position is read.
    if (auto structure = setting.As<IZelStructure>()) {
      ComPtr<IZelDataComponentCollection> members;
      if (SUCCEEDED(structure->get_DataComponents(members.put()))) PrintSettings(members.get(), depth + 1);
    }
  }
}

void PrintVirtualNames(IZelVirtualNameCollection* names) {
  const LONG count = cvplat::CountOrZero(names);
  for (LONG position = 1; position <= count; ++position) {
    const auto name = ItemAt<IZelVirtualName>(names, position);
    if (!name) continue;
    std::printf("  %-24s -> %s\n", Text(name.get(), &IZelVirtualName::get_Name).c_str(),
                Text(name.get(), &IZelVirtualName::get_MapTo).c_str());
    ComPtr<IZelVirtualRangeCollection> ranges;
    // The mapping line is already printed by now, so a name whose ranges cannot be read still
    // appears.
    if (FAILED(name->get_VirtualRanges(ranges.put()))) continue;
    const LONG rangeCount = cvplat::CountOrZero(ranges.get());
    for (LONG r = 1; r <= rangeCount; ++r) {
      const auto range = ItemAt<IZelVirtualRange>(ranges.get(), r);
      if (!range) continue;
      // The zeros are what gets printed if a getter fails without storing a value.
      LONG min = 0, max = 0, start = 0;
      range->get_Min(&min);
      range->get_Max(&max);
      range->get_StartingPhysicalIndex(&start);
      // The last physical index is derived, as only the first is stored. For the station this
      // prints Scan1..8 -> Channel101..108, with 108 from 101 + (8 - 1).
      std::printf("    range %-16s %s%d..%d -> %s%d..%d\n", Text(range.get(), &IZelVirtualRange::get_Name).c_str(),
                  Text(name.get(), &IZelVirtualName::get_Name).c_str(), min, max,
                  Text(name.get(), &IZelVirtualName::get_MapTo).c_str(), start, start + (max - min));
    }
  }
}

// What a driver loader reads once the store has told it which driver session DMM1 is.
void Resolve(IZelConfigStore* store, const char16_t* logicalName) {
  ComPtr<IZelDriverSession> session;
  const HRESULT hr = store->GetDriverSession(Bstr(logicalName).get(), session.put());
  if (FAILED(hr)) {
    std::printf("GetDriverSession failed: %s\n", DescribeFailure(hr).c_str());
    return;
  }
  std::printf("\nGetDriverSession(\"%s\") -> driver session %s\n", Bstr(logicalName).utf8().c_str(),
              Text(session.get(), &IZelDriverSession::get_Name).c_str());
  ComPtr<IZelSoftwareModule> module;
  session->get_SoftwareModule(module.put());
  // The pointer is tested in place of the result code, which covers a failed getter and a session
  // with no driver bound; the driver lines are then left out. The instrument below is handled the
  // same way.
  if (module) {
    std::printf("%-26s %s\n", "Driver", Text(module.get(), &IZelSoftwareModule::get_Name).c_str());
    std::printf("%-26s %s\n", "Module path", Text(module.get(), &IZelSoftwareModule::get_ModulePath).c_str());
    std::printf("%-26s %s\n", "ProgID", Text(module.get(), &IZelSoftwareModule::get_ProgID).c_str());
    std::printf("%-26s %s\n", "Prefix", Text(module.get(), &IZelSoftwareModule::get_Prefix).c_str());
  }
  ComPtr<IZelHardwareAsset> asset;
  session->get_HardwareAsset(asset.put());
  if (asset) {
    std::printf("%-26s %s\n", "Instrument", Text(asset.get(), &IZelHardwareAsset::get_Name).c_str());
    std::printf("%-26s %s\n", "Resource descriptor",
                Text(asset.get(), &IZelHardwareAsset::get_IOResourceDescriptor).c_str());
  }
  std::printf("Settings\n");
  ComPtr<IZelDataComponentCollection> settings;
  // The settings are read from the session and not from its module, so the listing shows what the
  // session holds.
  if (SUCCEEDED(session->get_DataComponents(settings.put()))) PrintSettings(settings.get(), 0);
  std::printf("Virtual names\n");
  ComPtr<IZelVirtualNameCollection> names;
  if (SUCCEEDED(session->get_VirtualNames(names.put()))) PrintVirtualNames(names.get());

  std::printf("Driver options\n");
  std::printf("  %-24s %s\n", "DriverSetup", Text(session.get(), &IZelDriverSession::get_DriverSetup).c_str());
  // Each row pairs a label with its getter, so a further on/off option needs one more row and no
  // new printing code.
  const struct {
    const char* name;
    HRESULT (IZelDriverSession::*getter)(VARIANT_BOOL*);
  } switches[] = {
      {"Cache", &IZelDriverSession::get_Cache},
      {"InterchangeCheck", &IZelDriverSession::get_InterchangeCheck},
      {"QueryInstrStatus", &IZelDriverSession::get_QueryInstrStatus},
      {"RangeCheck", &IZelDriverSession::get_RangeCheck},
      {"RecordCoercions", &IZelDriverSession::get_RecordCoercions},
      {"Simulate", &IZelDriverSession::get_Simulate},
  };
  for (const auto& option : switches) {
    // The value starts at zero for each option, so one option's answer cannot carry over to the
    // next.
    VARIANT_BOOL value = 0;
    (session.get()->*option.getter)(&value);
    std::printf("  %-24s %s\n", option.name, value ? "true" : "false");
  }
}

}  // namespace

int main() {
  // An empty path means the caller supplied CORVANE_REGISTRY. Later steps test it to choose the
  // process-default location, the folder for the store file and whether there is anything to
  // delete.
  std::filesystem::path scratch;
  if (!getenv("CORVANE_REGISTRY")) {
    // This must come before the store is created, so that the store finds the scratch registry,
    // and it sets the variable that the next line prints.
    scratch = PrepareScratchRegistry();
    std::printf("registry file              %s\n", getenv("CORVANE_REGISTRY"));
  }

  int status = 0;
  {
    // The inner block releases the store before the scratch folder is deleted below.
    ComPtr<IZelConfigStore> store;
    HRESULT hr = CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore,
                                  store.put_void());
    if (FAILED(hr)) {
      std::printf("creating the store failed: %s\n", DescribeFailure(hr).c_str());
      return 1;
    }
    // The location is set only for a scratch run in which CORVANEDEFAULT is not given; otherwise
    // the store keeps the one it has.
    if (!scratch.empty() && !getenv("CORVANEDEFAULT")) {
      Bstr processDefault = Bstr::FromUtf8((scratch / "process-default.xml").string());
      store->put_ProcessDefaultLocation(processDefault.get());
    }

    PrintText("Name", store.get(), &IZelConfigStore::get_Name);
    PrintText("Vendor", store.get(), &IZelConfigStore::get_Vendor);
    PrintText("Revision", store.get(), &IZelConfigStore::get_Revision);
    LONG major = 0;
    LONG minor = 0;
    store->get_SpecificationMajorVersion(&major);
    store->get_SpecificationMinorVersion(&minor);
    std::printf("%-26s %d.%d\n", "Specification version", major, minor);
    PrintText("Master location", store.get(), &IZelConfigStore::get_MasterLocation);
    PrintText("Process-default location", store.get(), &IZelConfigStore::get_ProcessDefaultLocation);

    try {
      // The order is the point of the demo: build, resolve in memory, save, load, resolve again.
      // Both Resolve calls use the same name, so their listings can be compared directly.
      BuildStation(store.get());
      Resolve(store.get(), u"DMM1");
      // The station goes into a store file and comes back into a new store, as a driver loader
      // would find it.
      const std::filesystem::path dataFolder =
          scratch.empty() ? std::filesystem::temp_directory_path() : scratch / "data";
      const Bstr file = Bstr::FromUtf8((dataFolder / "station.xml").string());
      Check(store->Serialize(file.get()), "saving the store");
      // A second, new store is used so that the last listing rests on the file and not on objects
      // still in memory.
      ComPtr<IZelConfigStore> loaded = Make<IZelConfigStore>(CLSID_ZelConfigStore);
      Check(loaded->Deserialize(file.get()), "reading the store file");
      std::printf("\nSaved to and read back from %s\n", file.utf8().c_str());
      Resolve(loaded.get(), u"DMM1");
    } catch (const std::exception& failure) {
      // The failure is recorded and not returned at once, so control still reaches the cleanup
      // below.
      std::printf("%s\n", failure.what());
      status = 1;
    }
  }
  if (!scratch.empty()) {
    std::error_code ignored;
    // The overload with an error code does not throw for file system errors, so a folder that
    // cannot be removed leaves the exit status as it was.
    std::filesystem::remove_all(scratch, ignored);
  }
  return status;
}
