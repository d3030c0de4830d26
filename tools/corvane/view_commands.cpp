// show, resolve and validate: commands that read a store and change nothing.
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/object_path.h"
#include "tools/corvane/registry_settings.h"
#include "tools/corvane/store_access.h"
#include "tools/corvane/store_view.h"

#include <corvane/interface_traits.h>
#include <platform/bstr_string.h>
#include <platform/xml.h>

#include <filesystem>

namespace corvane_cli {
namespace {

using cvplat::Bstr;

void Output(const Json& value, bool json) { Print(json ? value.dump(2) + "\n" : RenderTree(value)); }

// What a driver loader uses of a setting: its name, kind, use, value and units; a structure's
// members below it.
Json LoaderSetting(const Json& described) {
  // Keys the description lacks are left out rather than written as null, so a setting without
  // units simply has no Units entry.
  Json setting = Json::object();
  for (const char* key : {"Name", "Kind", "UsedInSession", "Value", "Units", "PublishedAPI"}) {
    if (const auto it = described.find(key); it != described.end()) setting[key] = *it;
  }
  if (const auto members = described.find("DataComponents"); members != described.end()) {
    Json list = Json::array();
    // The call recurses, so a structure inside a structure is cut down the same way; a setting
    // without a DataComponents entry ends the recursion.
    for (const Json& member : *members) list.push_back(LoaderSetting(member));
    setting["DataComponents"] = list;
  }
  return setting;
}

// "Scan1..8 -> Channel101..108": the names a range stands for on either side.
std::string RangeMapping(const Json& name, const Json& range) {
  // A number the range lacks reads as 0. The right side spans as many indexes as the left: with
  // Min 1, Max 8 and StartingPhysicalIndex 101 the last physical index is 101 + (8 - 1) = 108.
  const long min = range.value("Min", 0L);
  const long max = range.value("Max", 0L);
  const long start = range.value("StartingPhysicalIndex", 0L);
  std::string text = name.value("Name", std::string());
  text.append(std::to_string(min)).append("..").append(std::to_string(max)).append(" -> ");
  text.append(name.value("MapTo", std::string()));
  return text.append(std::to_string(start)).append("..").append(std::to_string(start + (max - min)));
}

Json VirtualNameMap(const Json& names) {
  Json map = Json::array();
  // Name, MapTo and VirtualRanges are taken by key without a test, so the description of a virtual
  // name must hold all three.
  for (const Json& name : names) {
    Json entry = Json::object();
    entry["Name"] = name["Name"];
    entry["MapTo"] = name["MapTo"];
    Json ranges = Json::array();
    for (const Json& range : name["VirtualRanges"]) {
      // The range is copied so that dropping Kind and adding Maps leaves the caller's description
      // as it was.
      Json r = range;
      r.erase("Kind");
      r["Maps"] = RangeMapping(name, range);
      ranges.push_back(r);
    }
    entry["VirtualRanges"] = ranges;
    map.push_back(entry);
  }
  return map;
}

Json Pick(const Json& from, std::initializer_list<const char*> keys) {
  Json picked = Json::object();
  for (const char* key : keys)
    if (const auto it = from.find(key); it != from.end()) picked[key] = *it;
  return picked;
}

// A driver loader asks for a driver session first; a plain session answers when none does.
ComPtr<IZelSession> Resolve(IZelConfigStore* store, const std::string& name, std::string* via) {
  const Bstr text = Bstr::FromUtf8(name);
  ComPtr<IZelDriverSession> driverSession;
  ComPtr<IZelSession> session;
  // A failing GetDriverSession is an ordinary outcome for a plain session, so that failure is
  // discarded and only a failed GetSession ends the command.
  if (SUCCEEDED(store->GetDriverSession(text.get(), driverSession.put()))) {
    session = ComPtr<IZelSession>(driverSession.get());
  } else {
    DiscardFailure();
    Check(store->GetSession(text.get(), session.put()), "\"" + name + "\" does not resolve");
  }
  // Whether a logical name led there (it takes precedence over a session of the same name).
  ComPtr<IZelLogicalName> logicalName;
  *via = "session name";
  // ResolvePath throws when the path leads nowhere. Here that only means the name was a session's
  // own, so the exception is swallowed and logicalName stays empty.
  try {
    const PathTarget byName = ResolvePath(store, "LogicalNames/" + EscapeSegment(name));
    logicalName = byName.object.As<IZelLogicalName>();
  } catch (const CommandFailure&) {
  }
  if (logicalName) {
    // Finding a logical name is not enough: it must lead to the very session found above. COM may
    // give one object different pointers for different interfaces, so the two are compared by
    // identity and not by pointer value.
    ComPtr<IZelSession> target;
    if (SUCCEEDED(logicalName->get_Session(target.put())) && target &&
        cvplat::IdentityOf(target.get()) == cvplat::IdentityOf(session.get()))
      *via = "logical name";
  }
  return session;
}

}  // namespace

int RunShow(const ShowOptions& options) {
  const std::string file = ChooseStoreFile(options.store);
  ComPtr<IZelConfigStore> store = ReadStore(file);
  if (options.what.empty()) {
    Output(DescribeStore(store.get()), options.json);
    return kSuccess;
  }
  PathTarget target = ResolvePath(store.get(), options.what);
  // The target is either an object or a collection; the collection is dereferenced only when
  // object is empty.
  Output(target.object ? DescribeObject(target.object.get()) : DescribeCollection(*target.collection), options.json);
  return kSuccess;
}

int RunResolve(const ResolveOptions& options) {
  const std::string file = ChooseStoreFile(options.store);
  ComPtr<IZelConfigStore> store = ReadStore(file);
  std::string via;
  ComPtr<IZelSession> session = Resolve(store.get(), options.name, &via);
  const Json described = DescribeObject(session.get());

  Json answer = Json::object();
  answer["Name"] = options.name;
  answer["Resolved through"] = via;
  answer["Session"] = described["Name"];
  answer["Kind"] = described["Kind"];
  ComPtr<IZelSoftwareModule> module;
  // The getter can succeed and still hand back no module, so the pointer is tested too. Failure
  // and absence both end as null, which keeps the SoftwareModule key in the answer either way;
  // HardwareAsset below works alike.
  if (SUCCEEDED(session->get_SoftwareModule(module.put())) && module) {
    answer["SoftwareModule"] = Pick(DescribeObject(module.get()),
                                    {"Name", "ModulePath", "ModulePath32", "ModulePath64", "ProgID", "Prefix",
                                     "AssemblyQualifiedClassName"});
  } else {
    DiscardFailure();
    answer["SoftwareModule"] = nullptr;
  }
  ComPtr<IZelHardwareAsset> asset;
  if (SUCCEEDED(session->get_HardwareAsset(asset.put())) && asset) {
    answer["HardwareAsset"] = Pick(DescribeObject(asset.get()), {"Name", "IOResourceDescriptor"});
  } else {
    DiscardFailure();
    answer["HardwareAsset"] = nullptr;
  }
  Json settings = Json::array();
  for (const Json& setting : described["DataComponents"]) settings.push_back(LoaderSetting(setting));
  answer["Settings"] = settings;
  answer["VirtualNames"] = VirtualNameMap(described["VirtualNames"]);
  // A plain session gets no DriverOptions key at all, unlike the module and asset above, which
  // turn null.
  if (described["Kind"] == "DriverSession")
    answer["DriverOptions"] = Pick(described, {"DriverSetup", "Cache", "InterchangeCheck", "QueryInstrStatus",
                                               "RangeCheck", "RecordCoercions", "Simulate"});
  Output(answer, options.json);
  return kSuccess;
}

int RunValidate(const std::string& file) {
  std::string reason;
  const cvplat::xml::Document document = cvplat::xml::Load(file, &reason);
  if (!document) throw CommandFailure(file + ": " + reason);
  // Every reason the schema gives, not only the first, when the data folder holds the schema.
  if (const auto dataFolder = ReadSetting(kDataFolderSetting).agreed()) {
    const std::string schemaFile = (std::filesystem::path(*dataFolder) / kSchemaFileName).string();
    // When the schema does not load, this step is passed over and the check is left to ReadStore
    // below.
    if (auto schema = cvplat::xml::Schema::Load(schemaFile, &reason)) {
      std::vector<std::string> reasons;
      if (!schema->ValidateAll(document, &reasons)) {
        std::string message;
        // Each reason gets a line of its own led by the file name; the last line break is then
        // removed so the message ends on text.
        for (const std::string& each : reasons) message.append(file).append(": ").append(each).append("\n");
        message.pop_back();
        throw CommandFailure(message);
      }
    }
  }
  // Then what the store itself says of it: references, names and values beyond the schema.
  ReadStore(file);
  Print("valid\n");
  return kSuccess;
}

}  // namespace corvane_cli
