// export and import: the whole store as the JSON show --json prints, and a store built from it
// through the store's own interfaces, so that every rule of the store applies to what comes in.
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/json_key.h"
#include "tools/corvane/store_access.h"
#include "tools/corvane/store_view.h"

#include "store/store_shape.h"

#include <platform/bstr_string.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace corvane_cli {
namespace {

// The store without where it was read from, so that a store exported from one file and imported
// into another exports the same.
Json Exported(IZelConfigStore* store) {
  Json description = DescribeStore(store);
  description.erase("file");
  return description;
}

std::string ReadInput(const std::string& file) {
  if (file == "-") return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  std::ifstream in(file, std::ios::binary);
  if (!in) throw CommandFailure("cannot read " + file, kUsage);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] void Malformed(const std::string& where, const std::string& what) {
  throw CommandFailure("the JSON does not describe a store: " + where + " " + what, kUsage);
}

// A value as the command line would give it, for the property's own reading of it.
std::string AsTyped(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// A module's published API is the store's own API of that key.
ComPtr<IUnknown> StoreApi(IZelConfigStore* store, const std::string& key, const std::string& where) {
  std::unique_ptr<Collection> apis = OpenStoreCollection(store, "PublishedAPIs");
  const long count = apis->Count();
  for (long position = 1; position <= count; ++position) {
    ComPtr<IUnknown> api = apis->At(position);
    if (api && SegmentOf(api.get()) == key) return api;
  }
  throw CommandFailure(where + " publishes " + key + ", which is not among the store's publishedApis");
}

std::string ApiKeyOf(const Json& api, const std::string& where) {
  for (const char* key : {"name", "majorVersion", "minorVersion", "type"})
    if (!api.contains(key)) Malformed(where, std::string("has no \"") + key + "\"");
  return AsTyped(api["name"]) + "." + AsTyped(api["majorVersion"]) + "." + AsTyped(api["minorVersion"]) + "." +
         AsTyped(api["type"]);
}

// Binding a session copies the module's required settings it lacks; a session exported without
// some (it was bound before the module required them) comes back without them too.
void KeepOnly(Collection& settings, const Json& described) {
  for (long position = settings.Count(); position > 0; --position) {
    ComPtr<IUnknown> setting = settings.At(position);
    if (!setting) continue;
    const std::string name = NameOf(setting.get());
    const Json* kept = nullptr;
    for (const Json& each : described)
      if (each.is_object() && each.value("name", Json()) == name) kept = &each;
    if (!kept) {
      Check(settings.Remove(setting.get()), "removing the copied setting " + name + " refused");
    } else if (const ChildCollection* members = KindOf(setting.get())->FindChild("DataComponents")) {
      const auto list = kept->find("dataComponents");
      if (list != kept->end() && list->is_array()) KeepOnly(*members->open(setting.get()), *list);
    }
  }
}

// An object from its description: its properties, its collections filled, then what it refers to
// (a session bound to a module takes the module's settings it does not hold already).
ComPtr<IUnknown> Build(const Json& description, IZelConfigStore* store, const std::string& where) {
  if (!description.is_object()) Malformed(where, "is not an object");
  const auto kindName = description.find("kind");
  if (kindName == description.end() || !kindName->is_string()) Malformed(where, "has no \"kind\"");
  const Kind* kind = FindKind(kindName->get<std::string>());
  if (!kind) Malformed(where, "has the unknown kind \"" + kindName->get<std::string>() + "\"");
  for (const auto& [key, value] : description.items())
    if (key != "kind" && !kind->FindProperty(key) && !kind->FindChild(key))
      Malformed(where, "has \"" + key + "\", which " + WithArticle(kind->typeName) + " does not have");

  ComPtr<IUnknown> object;
  Check(CoCreateInstance(*kind->clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.put_void()),
        "cannot create " + WithArticle(kind->typeName));
  std::vector<const Property*> references, deferred;
  for (const Property& property : kind->properties) {
    const auto value = description.find(JsonKey(property.name));
    if (value == description.end() || value->is_null() || !property.write) continue;
    if (value->is_object() || value->is_array()) Malformed(where + "/" + value.key(), "is not a value");
    if (property.name == "Name") {
      SetStoredName(object.get(), AsTyped(*value), store);
    } else if (property.name == "SoftwareModule" || property.name == "HardwareAsset" ||
               property.name == "Session" || property.name == "PublishedAPI") {
      references.push_back(&property);
    } else if (property.read(object.get()) != *value) {
      // One property can follow from another (a module's ModulePath from ModulePath64): what
      // the store refuses now is tried again once the rest is set.
      try {
        property.write(object.get(), AsTyped(*value), store);
      } catch (const CommandFailure&) {
        deferred.push_back(&property);
      }
    }
  }
  for (const Property* property : deferred) {
    const Json& value = description[JsonKey(property->name)];
    if (property->read(object.get()) != value) property->write(object.get(), AsTyped(value), store);
  }
  for (const ChildCollection& child : kind->children) {
    const std::string key = JsonKey(child.name);
    const auto members = description.find(key);
    if (members == description.end()) continue;
    if (!members->is_array()) Malformed(where + "/" + key, "is not a list");
    std::unique_ptr<Collection> collection = child.open(object.get());
    for (size_t i = 0; i < members->size(); ++i) {
      const std::string at = where + "/" + key + "/#" + std::to_string(i + 1);
      const Json& member = (*members)[i];
      ComPtr<IUnknown> element = child.name == "PublishedAPIs" ? StoreApi(store, ApiKeyOf(member, at), at)
                                                               : Build(member, store, at);
      Check(collection->Add(element.get()), "adding " + at + " refused");
    }
  }
  for (const Property* property : references)
    property->write(object.get(), AsTyped(description[JsonKey(property->name)]), store);
  if (kind->FindProperty("SoftwareModule") && description.contains("dataComponents"))
    KeepOnly(*kind->FindChild("DataComponents")->open(object.get()), description["dataComponents"]);
  return object;
}

long EntryCount(IZelConfigStore* store) {
  long count = 0;
  for (const std::string& name : StoreCollectionNames()) count += OpenStoreCollection(store, name)->Count();
  return count;
}

// Referrers go before what they refer to, as the store clears itself; a driver session leaves
// Sessions with DriverSessions.
void Empty(IZelConfigStore* store) {
  for (const char* name : {"LogicalNames", "DriverSessions", "Sessions", "HardwareAssets", "SoftwareModules",
                           "PublishedAPIs"}) {
    std::unique_ptr<Collection> collection = OpenStoreCollection(store, name);
    for (long count = collection->Count(); count > 0; count = collection->Count()) {
      ComPtr<IUnknown> last = collection->At(count);
      Check(last ? collection->Remove(last.get()) : E_FAIL, std::string("emptying ") + name + " refused");
    }
  }
}

// In the order of the store file, so that what refers to an object comes after it and the
// store's Sessions holds its driver sessions first, as a read of the file gives it.
long Fill(IZelConfigStore* store, const Json& description) {
  if (!description.is_object()) Malformed("the whole", "is not an object");
  // The store's own texts are the library's and its location the file's; they are not imported.
  for (const auto& [key, value] : description.items()) {
    bool known = key == "file" || key == "name" || key == "description" || key == "vendor" || key == "revision";
    for (const std::string& name : StoreCollectionNames()) known = known || key == JsonKey(name);
    if (!known) Malformed("the whole", "has \"" + key + "\", which a store does not have");
  }
  long added = 0;
  corvane::ForEachStoreCollection(corvane::kFileOrder, [&](const auto& row) {
    const std::string name(row.toolName);
    const std::string key = JsonKey(name);
    const auto entries = description.find(key);
    if (entries == description.end()) return;
    if (!entries->is_array()) Malformed(key, "is not a list");
    std::unique_ptr<Collection> collection = OpenStoreCollection(store, name);
    for (size_t i = 0; i < entries->size(); ++i) {
      const std::string at = key + "/#" + std::to_string(i + 1);
      ComPtr<IUnknown> object = Build((*entries)[i], store, at);
      Check(collection->Add(object.get()), "adding " + at + " refused");
      ++added;
    }
  });
  return added;
}

}  // namespace

int RunExport(const ExportOptions& options) {
  ComPtr<IZelConfigStore> store = ReadStore(ChooseStoreFile(options.store));
  const std::string text = Exported(store.get()).dump(2) + "\n";
  if (options.output.empty()) {
    Print(text);
    return kSuccess;
  }
  std::ofstream out(options.output, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw CommandFailure("cannot write " + options.output);
  return kSuccess;
}

int RunImport(const ImportOptions& options) {
  const Json description = Json::parse(ReadInput(options.file), nullptr, false);
  if (description.is_discarded()) throw CommandFailure(options.file + " is not JSON", kUsage);
  const std::string file = ChooseStoreFile(options.store);
  std::error_code error;
  std::string done;
  if (!std::filesystem::exists(file, error)) {
    ComPtr<IZelConfigStore> store = CreateStore();
    const long added = Fill(store.get(), description);
    Check(store->Serialize(cvplat::Bstr::FromUtf8(file).get()), "cannot write the store file " + file);
    done = "imported " + std::to_string(added) + " entries into the new store " + file + "\n";
  } else {
    done = EditStore(file, [&](IZelConfigStore* store) {
      if (!options.replace && EntryCount(store) > 0)
        throw CommandFailure(file + " is not empty: --replace replaces what it holds", kUsage);
      Empty(store);
      return "imported " + std::to_string(Fill(store, description)) + " entries into " + file + "\n";
    });
  }
  if (!options.quiet) Print(done);
  return kSuccess;
}

}  // namespace corvane_cli
