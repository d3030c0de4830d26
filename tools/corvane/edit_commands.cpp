// add, set, remove and bind: each reads the store under a lock, makes its change through the
// store's own interfaces (so every rule of the store applies) and saves the store atomically.
#include "tools/corvane/commands.h"
#include "tools/corvane/edit_changes.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/name_rules.h"
#include "tools/corvane/object_path.h"
#include "tools/corvane/store_access.h"
#include "tools/corvane/suggestion.h"

#include <cctype>
#include <corvane/interface_traits.h>

#include <map>

namespace corvane_cli {
namespace {

// A parsed PROPERTY=VALUE. property points into the kind's property list and is not owned;
// ParseAssignments lets through only properties that have a writer, so callers use it without a
// null check.
struct Assignment {
  const Property* property;
  std::string value;
};

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text.append(text.empty() ? "" : ", ").append(word);
  return text;
}

std::vector<std::string> KindWords() {
  std::vector<std::string> words;
  for (const Kind& kind : Kinds()) words.push_back(kind.word);
  return words;
}

std::vector<std::string> KindTypeNames() {
  std::vector<std::string> names;
  for (const Kind& kind : Kinds()) names.push_back(kind.typeName);
  return names;
}

std::vector<std::string> WritableProperties(const Kind& kind) {
  std::vector<std::string> names;
  for (const Property& property : kind.properties)
    if (property.write) names.push_back(property.name);
  return names;
}

// NAME sets the Name, so a Name=... among them would be a second one.
std::vector<Assignment> ParseAssignments(const Kind& kind, const std::string& name,
                                         const std::vector<std::string>& texts) {
  std::vector<Assignment> assignments;
  std::map<const Property*, std::string> given = {{kind.FindProperty("Name"), "the NAME \"" + name + "\""}};
  for (const std::string& text : texts) {
    const size_t equals = text.find('=');
    const std::string key = text.substr(0, equals);
    const Property* property = equals == std::string::npos ? nullptr : kind.FindProperty(key);
    if (!property || !property->write)
      throw CommandFailure("\"" + text + "\" does not set a property of " + WithArticle(kind.typeName) +
                               " (PROPERTY=VALUE, where PROPERTY is one of " + Joined(WritableProperties(kind)) + ")" +
                               DidYouMean(key, WritableProperties(kind)),
                           kUsage);
    const auto [earlier, first] = given.emplace(property, "\"" + text + "\"");
    if (!first)
      throw CommandFailure(property->name + " is given twice: " + earlier->second + " and \"" + text + "\"", kUsage);
    assignments.push_back({property, text.substr(equals + 1)});
  }
  return assignments;
}

// What an edit did, unless the user asked for quiet.
void Report(const std::string& done, bool quiet) {
  if (!quiet) Print(done);
}

// The collection a new object joins: the one --in names, the one of its kind inside the object
// --in names, or the store's own collection of its kind.
std::unique_ptr<Collection> TargetCollection(IZelConfigStore* store, const Kind& kind, const std::string& in,
                                             bool* insideObject) {
  *insideObject = false;
  if (in.empty()) {
    if (!kind.parentCollection.empty() && kind.word != "api")
      throw CommandFailure("a " + kind.word + " goes inside another object: name it with --in PATH", kUsage);
    return OpenStoreCollection(store, kind.typeName + "s");
  }
  PathTarget target = ResolvePath(store, in);
  if (!target.object) return std::move(target.collection);
  *insideObject = true;
  const Kind* owner = KindOf(target.object.get());
  const ChildCollection* child =
      (owner && !kind.parentCollection.empty()) ? owner->FindChild(kind.parentCollection) : nullptr;
  if (!child)
    throw CommandFailure(WithArticle(owner ? owner->typeName : "object") + " holds no " + kind.word, kUsage);
  return child->open(target.object.get());
}

// A value from JSON as the user would have typed it.
std::string TypedText(const Json& value) {
  // A JSON string loses its quotes and other values keep their JSON spelling, so 10 becomes the
  // text 10 and true the text true, ready for the same writers that take command-line values.
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// An object described in JSON (the form `show --json` prints), with its collections filled. Read-only
// properties such a description carries (a setting's Type) are passed over.
// The key that names a member's kind: "Kind" as members were always written, or "kind" as
// `show --json` writes it; any letter case.
bool IsKindKey(std::string_view key) {
  return key.size() == 4 && std::equal(key.begin(), key.end(), "kind", [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

ComPtr<IUnknown> Build(const Json& description, IZelConfigStore* store) {
  const Json* kindValue = nullptr;
  if (description.is_object())
    for (const auto& [key, value] : description.items())
      if (IsKindKey(key)) kindValue = &value;
  if (!kindValue || !kindValue->is_string())
    throw CommandFailure("a member is a JSON object with a \"Kind\" and a \"Name\": " + description.dump(), kUsage);
  const std::string kindName = kindValue->get<std::string>();
  const Kind* kind = FindKind(kindName);
  if (!kind)
    throw CommandFailure("\"" + kindName + "\" is no kind of object" + DidYouMean(kindName, KindTypeNames()), kUsage);
  ComPtr<IUnknown> object = CreateObject(*kind);
  for (const auto& [key, value] : description.items()) {
    if (IsKindKey(key)) continue;
    if (const ChildCollection* child = kind->FindChild(key)) {
      if (!value.is_array()) throw CommandFailure("\"" + key + "\" lists members in a JSON array", kUsage);
      std::unique_ptr<Collection> members = child->open(object.get());
      for (const Json& member : value)
        Check(members->Add(Build(member, store).get()), "adding a member to " + key + " refused");
      continue;
    }
    const Property* property = kind->FindProperty(key);
    if (!property) {
      std::vector<std::string> names;
      for (const Property& each : kind->properties) names.push_back(each.name);
      throw CommandFailure(WithArticle(kind->typeName) + " has no property " + key + DidYouMean(key, names), kUsage);
    }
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

// The session bind works on. A logical name in its place is a common slip: the refusal names the
// session it stands for.
PathTarget FindSession(IZelConfigStore* store, const std::string& name) {
  try {
    return ResolvePath(store, "Sessions/" + EscapeSegment(name));
  } catch (const CommandFailure& notSession) {
    std::unique_ptr<Collection> logicalNames = OpenStoreCollection(store, "LogicalNames");
    const long count = logicalNames->Count();
    for (long position = 1; position <= count; ++position) {
      ComPtr<IUnknown> logicalName = logicalNames->At(position);
      if (!logicalName || NameOf(logicalName.get()) != name) continue;
      const Json session = KindOf(logicalName.get())->FindProperty("Session")->read(logicalName.get());
      throw CommandFailure("\"" + name + "\" is a logical name, not a session; " +
                           (session.is_string() ? "its session is \"" + session.get<std::string>() + "\""
                                                : std::string("it names no session")));
    }
    throw;
  }
}

std::string Describe(const std::string& what, const std::string& where) {
  std::string text(what);
  return text.append(" in ").append(where);
}

}  // namespace

StoreChange AddChange(const AddOptions& options) {
  const Kind* kind = FindKind(options.kind);
  if (!kind)
    throw CommandFailure("\"" + options.kind + "\" is no kind of object; kinds: " + Joined(KindWords()) +
                             DidYouMean(options.kind, KindWords()),
                         kUsage);
  CheckNewName(options.name);
  const std::vector<Assignment> assignments = ParseAssignments(*kind, options.name, options.assignments);
  if (!options.members.empty() && kind->word != "structure")
    throw CommandFailure("--member belongs to a structure", kUsage);
  std::vector<Json> members;
  for (const std::string& text : options.members) {
    Json member = Json::parse(text, nullptr, false);
    if (member.is_discarded()) throw CommandFailure("--member " + text + " is not JSON", kUsage);
    members.push_back(std::move(member));
  }
  return [options, kind, assignments, members](IZelConfigStore* store) {
    ComPtr<IUnknown> object = CreateObject(*kind);
    kind->FindProperty("Name")->write(object.get(), options.name, store);
    // References too are set before the object joins the store: some kinds are taken only with
    // theirs (an API reference with its published API), and an object of no store may refer to
    // the objects of one.
    for (const Assignment& assignment : assignments) assignment.property->write(object.get(), assignment.value, store);
    // A structure joins its owner with its members: an empty one is no setting.
    for (const Json& member : members)
      Check(kind->children.front().open(object.get())->Add(Build(member, store).get()),
            "adding a member to " + options.name + " refused");
    bool insideObject = false;
    std::unique_ptr<Collection> target = TargetCollection(store, *kind, options.in, &insideObject);
    if (kind->word == "api" && insideObject) object = StoreApi(store, object.get());
    const std::string where = options.in.empty() ? target->name() : options.in + "/" + target->name();
    Check(target->Add(object.get()), "adding " + Describe(kind->typeName + " " + options.name, where) + " refused");
    return "added " + Describe(kind->typeName + " " + options.name, where) + "\n";
  };
}

int RunAdd(const AddOptions& options) {
  const StoreChange change = AddChange(options);
  Report(EditStore(ChooseStoreFile(options.store), change, options.dryRun), options.quiet);
  return kSuccess;
}

StoreChange SetChange(const SetOptions& options) {
  return [options](IZelConfigStore* store) {
    PathTarget target = ResolvePath(store, options.path);
    if (!target.object)
      throw CommandFailure(options.path + " names a collection; set a property of one entry", kUsage);
    const Kind* kind = KindOf(target.object.get());
    const Property* property = kind ? kind->FindProperty(options.property) : nullptr;
    if (!property || !property->write) {
      const std::vector<std::string> writable = kind ? WritableProperties(*kind) : std::vector<std::string>();
      throw CommandFailure(WithArticle(kind ? kind->typeName : "object") + " has no property " + options.property +
                               " that can be set; it has " + Joined(writable) + DidYouMean(options.property, writable),
                           kUsage);
    }
    property->write(target.object.get(), options.value, store);
    return "set " + property->name + " of " + options.path + " to \"" + options.value + "\"\n";
  };
}

int RunSet(const SetOptions& options) {
  Report(EditStore(ChooseStoreFile(options.store), SetChange(options), options.dryRun), options.quiet);
  return kSuccess;
}

StoreChange RemoveChange(const RemoveOptions& options) {
  return [path = options.path](IZelConfigStore* store) {
    PathTarget target = ResolvePath(store, path);
    if (!target.object) throw CommandFailure(path + " names a collection; remove takes one entry", kUsage);
    Check(target.collection->Remove(target.object.get()), "removing " + path + " refused");
    return "removed " + path + "\n";
  };
}

int RunRemove(const RemoveOptions& options) {
  Report(EditStore(ChooseStoreFile(options.store), RemoveChange(options), options.dryRun), options.quiet);
  return kSuccess;
}

StoreChange BindChange(const BindOptions& options) {
  if (!options.moduleGiven && !options.assetGiven)
    throw CommandFailure("bind needs --module, --asset or both", kUsage);
  return [options](IZelConfigStore* store) {
    PathTarget target = FindSession(store, options.session);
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
  };
}

int RunBind(const BindOptions& options) {
  const StoreChange change = BindChange(options);
  Report(EditStore(ChooseStoreFile(options.store), change, options.dryRun), options.quiet);
  return kSuccess;
}

}  // namespace corvane_cli
