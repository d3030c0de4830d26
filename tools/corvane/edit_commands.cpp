// add, set, remove and bind: each reads the store under a lock, makes its change through the
// store's own interfaces (so every rule of the store applies) and saves the store atomically.
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/object_path.h"
#include "tools/corvane/store_access.h"

#include <corvane/interface_traits.h>

namespace corvane_cli {
namespace {

// A parsed PROPERTY=VALUE. property points into the kind's property list and is not owned;
// ParseAssignments lets through only properties that have a writer, so callers use it without a
// null check.
struct Assignment {
  const Property* property;
  std::string value;
};

std::string KindWords() {
  std::string words;
  for (const Kind& kind : Kinds()) words.append(words.empty() ? "" : ", ").append(kind.word);
  return words;
}

std::string WritableProperties(const Kind& kind) {
  std::string names;
  for (const Property& property : kind.properties)
    if (property.write) names.append(names.empty() ? "" : ", ").append(property.name);
  return names;
}

// Splits each text at its first equals sign, so DriverSetup=Model=34401A sets DriverSetup to
// Model=34401A. A text that ends in the sign gives an empty value. It needs no store, so a
// mistyped property is refused before one is opened.
std::vector<Assignment> ParseAssignments(const Kind& kind, const std::vector<std::string>& texts) {
  std::vector<Assignment> assignments;
  for (const std::string& text : texts) {
    const size_t equals = text.find('=');
    const Property* property = equals == std::string::npos ? nullptr : kind.FindProperty(text.substr(0, equals));
    if (!property || !property->write)
      throw CommandFailure("\"" + text + "\" does not set a property of " + WithArticle(kind.typeName) +
                               " (PROPERTY=VALUE, where PROPERTY is one of " + WritableProperties(kind) + ")",
                           kUsage);
    assignments.push_back({property, text.substr(equals + 1)});
  }
  return assignments;
}

// The collection a new object joins: the one --in names, the one of its kind inside the object
// --in names, or the store's own collection of its kind.
std::unique_ptr<Collection> TargetCollection(IZelConfigStore* store, const Kind& kind, const std::string& in,
                                             bool* insideObject) {
  *insideObject = false;
  if (in.empty()) {
    // A kind with a parent collection cannot stand at the top of the store. The api kind is the
    // exception: it goes both into the store's own collection and inside a module.
    if (!kind.parentCollection.empty() && kind.word != "api")
      throw CommandFailure("a " + kind.word + " goes inside another object: name it with --in PATH", kUsage);
    // The store's collections are named after the type with an s added: SoftwareModule gives
    // SoftwareModules.
    return OpenStoreCollection(store, kind.typeName + "s");
  }
  PathTarget target = ResolvePath(store, in);
  // A path without an object named a collection, which is then the target itself.
  if (!target.object) return std::move(target.collection);
  *insideObject = true;
  // KindOf can give null, so owner is tested both before the lookup and in the message. The child
  // collection is found by the new object's parentCollection, not by its type name.
  const Kind* owner = KindOf(target.object.get());
  const ChildCollection* child =
      (owner && !kind.parentCollection.empty()) ? owner->FindChild(kind.parentCollection) : nullptr;
  if (!child)
    throw CommandFailure(WithArticle(owner ? owner->typeName : "object") + " holds no " + kind.word);
  return child->open(target.object.get());
}

// The new object belongs to no collection yet; it becomes part of the store only when a caller
// adds it to one.
ComPtr<IUnknown> Create(const Kind& kind) {
  ComPtr<IUnknown> object;
  Check(CoCreateInstance(*kind.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.put_void()),
        "cannot create " + WithArticle(kind.typeName));
  return object;
}

// A value from JSON as the user would have typed it.
std::string TypedText(const Json& value) {
  // A JSON string loses its quotes and other values keep their JSON spelling, so 10 becomes the
  // text 10 and true the text true, ready for the same writers that take command-line values.
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// An object described in JSON (the form `show --json` prints), with its collections filled. Read-only
// properties such a description carries (a setting's Type) are passed over.
ComPtr<IUnknown> Build(const Json& description, IZelConfigStore* store) {
  // Works by recursion: a key that names a child collection holds an array, and each element is
  // built completely, with its own members, before it is added. Other keys must be properties of
  // the kind. Any failure throws, and the half-built object is dropped with its ComPtr.
  if (!description.is_object() || !description.contains("Kind") || !description["Kind"].is_string())
    throw CommandFailure("a member is a JSON object with a \"Kind\" and a \"Name\": " + description.dump(), kUsage);
  const Kind* kind = FindKind(description["Kind"].get<std::string>());
  if (!kind) throw CommandFailure("\"" + description["Kind"].get<std::string>() + "\" is no kind of object", kUsage);
  ComPtr<IUnknown> object = Create(*kind);
  for (const auto& [key, value] : description.items()) {
    // Kind has already chosen the class and is not a property to write.
    if (key == "Kind") continue;
    if (const ChildCollection* child = kind->FindChild(key)) {
      if (!value.is_array()) throw CommandFailure("\"" + key + "\" lists members in a JSON array", kUsage);
      std::unique_ptr<Collection> members = child->open(object.get());
      for (const Json& member : value)
        Check(members->Add(Build(member, store).get()), "adding a member to " + key + " refused");
      continue;
    }
    const Property* property = kind->FindProperty(key);
    if (!property) throw CommandFailure(WithArticle(kind->typeName) + " has no property " + key, kUsage);
    // Null values are skipped like read-only properties, so a description printed with unset
    // properties can be fed back in. An unknown key has already been refused above.
    if (property->write && !value.is_null()) property->write(object.get(), TypedText(value), store);
  }
  return object;
}

// A module publishes an API of the store: the store's own API with that key, added to the store
// first when it has none.
ComPtr<IUnknown> StoreApi(IZelConfigStore* store, IUnknown* api) {
  // Compares path segments, not object identity, since the api passed in was just created and
  // cannot be in the collection. When a match exists the caller gets that object and the new one
  // is dropped.
  std::unique_ptr<Collection> apis = OpenStoreCollection(store, "PublishedAPIs");
  const std::string key = SegmentOf(api);
  const long count = apis->Count();
  // Collection positions run from 1 to count inclusive.
  for (long position = 1; position <= count; ++position) {
    ComPtr<IUnknown> existing = apis->At(position);
    if (existing && SegmentOf(existing.get()) == key) return existing;
  }
  Check(apis->Add(api), "adding the published API " + key + " to PublishedAPIs refused");
  return ComPtr<IUnknown>(api);
}

std::string Describe(const std::string& what, const std::string& where) {
  std::string text(what);
  return text.append(" in ").append(where);
}

}  // namespace

// Checks everything that needs no store first: the kind, the assignments and the JSON of the
// members. Then a single EditStore call creates the object, fills it and adds it to its
// collection. A throw inside the lambda means that no success report is printed.
int RunAdd(const AddOptions& options) {
  const Kind* kind = FindKind(options.kind);
  if (!kind) throw CommandFailure("\"" + options.kind + "\" is no kind of object; kinds: " + KindWords(), kUsage);
  const std::vector<Assignment> assignments = ParseAssignments(*kind, options.assignments);
  // Besides rejecting a pointless option, this guards the use of children.front() below, which
  // takes the kind's first child collection as the place for members.
  if (!options.members.empty() && kind->word != "structure")
    throw CommandFailure("--member belongs to a structure", kUsage);
  std::vector<Json> members;
  for (const std::string& text : options.members) {
    // With exceptions turned off, parse marks bad text as discarded instead of throwing, so the
    // message can quote the option.
    Json member = Json::parse(text, nullptr, false);
    if (member.is_discarded()) throw CommandFailure("--member " + text + " is not JSON", kUsage);
    members.push_back(std::move(member));
  }
  const std::string file = ChooseStoreFile(options.store);
  Print(EditStore(file, [&](IZelConfigStore* store) {
    ComPtr<IUnknown> object = Create(*kind);
    kind->FindProperty("Name")->write(object.get(), options.name, store);
    // Assignments are written in two passes. Plain values go in here, before the object joins its
    // collection; references follow after Add, when the object is already part of the store.
    for (const Assignment& assignment : assignments)
      if (!assignment.property->reference) assignment.property->write(object.get(), assignment.value, store);
    // A structure joins its owner with its members: an empty one is no setting.
    for (const Json& member : members)
      Check(kind->children.front().open(object.get())->Add(Build(member, store).get()),
            "adding a member to " + options.name + " refused");
    bool insideObject = false;
    std::unique_ptr<Collection> target = TargetCollection(store, *kind, options.in, &insideObject);
    // Has to come after the plain properties are written, because the lookup uses the object's
    // segment, and before Add, so that the module receives the store's own API object.
    if (kind->word == "api" && insideObject) object = StoreApi(store, object.get());
    const std::string where = options.in.empty() ? target->name() : options.in + "/" + target->name();
    Check(target->Add(object.get()), "adding " + Describe(kind->typeName + " " + options.name, where) + " refused");
    for (const Assignment& assignment : assignments)
      if (assignment.property->reference) assignment.property->write(object.get(), assignment.value, store);
    return "added " + Describe(kind->typeName + " " + options.name, where) + "\n";
  }));
  return kSuccess;
}

// Looks up the property by the kind of the object found, so the same name can be settable on one
// kind and refused on another. The report repeats the value as given and does not read it back.
int RunSet(const SetOptions& options) {
  const std::string file = ChooseStoreFile(options.store);
  Print(EditStore(file, [&](IZelConfigStore* store) {
    PathTarget target = ResolvePath(store, options.path);
    if (!target.object) throw CommandFailure(options.path + " names a collection; set a property of one entry");
    const Kind* kind = KindOf(target.object.get());
    const Property* property = kind ? kind->FindProperty(options.property) : nullptr;
    if (!property || !property->write)
      throw CommandFailure(WithArticle(kind ? kind->typeName : "object") + " has no property " +
                           options.property + " that can be set; it has " + (kind ? WritableProperties(*kind) : ""));
    property->write(target.object.get(), options.value, store);
    return "set " + property->name + " of " + options.path + " to \"" + options.value + "\"\n";
  }));
  return kSuccess;
}

int RunRemove(const std::string& storeFile, const std::string& path) {
  const std::string file = ChooseStoreFile(storeFile);
  Print(EditStore(file, [&](IZelConfigStore* store) {
    PathTarget target = ResolvePath(store, path);
    if (!target.object) throw CommandFailure(path + " names a collection; remove takes one entry");
    // Removal needs both halves of the resolved path: the entry and the collection that holds it.
    Check(target.collection->Remove(target.object.get()), "removing " + path + " refused");
    return "removed " + path + "\n";
  }));
  return kSuccess;
}

// The Given flags tell an option left out from one given as an empty string: the first leaves the
// reference alone, the second removes it. Both changes happen in one edit, so they share one lock
// and one save.
int RunBind(const BindOptions& options) {
  if (!options.moduleGiven && !options.assetGiven)
    throw CommandFailure("bind needs --module, --asset or both", kUsage);
  const std::string file = ChooseStoreFile(options.store);
  Print(EditStore(file, [&](IZelConfigStore* store) {
    // Escaping keeps the session name a single path segment, whatever characters it contains.
    PathTarget target = ResolvePath(store, "Sessions/" + EscapeSegment(options.session));
    const Kind* kind = KindOf(target.object.get());
    std::string done;
    if (options.moduleGiven) {
      kind->FindProperty("SoftwareModule")->write(target.object.get(), options.module, store);
      done += options.module.empty() ? "unbound the software module of " + options.session + "\n"
                                     : "bound " + options.session + " to the software module " + options.module + "\n";
    }
    if (options.assetGiven) {
      kind->FindProperty("HardwareAsset")->write(target.object.get(), options.asset, store);
      done += options.asset.empty() ? "unbound the hardware asset of " + options.session + "\n"
                                    : "bound " + options.session + " to the hardware asset " + options.asset + "\n";
    }
    return done;
  }));
  return kSuccess;
}

}  // namespace corvane_cli
