/*
 * Describes a store as JSON and draws JSON as an indented tree. On the way in, DescribeCollection
 * and DescribeObject call each other down the object model; on the way out, TreeWriter's Object
 * and Entry do the same over the JSON. The two halves meet in the defaults: to leave out unchanged
 * properties, the writer looks up an object's kind and compares with the description of a newly
 * created object of that kind, which is kept for later calls.
 */
#include "tools/corvane/store_view.h"

#include "tools/corvane/json_key.h"
#include "tools/corvane/listed_name.h"

#include <corvane/interface_traits.h>
#include <platform/bstr_string.h>

#include <map>

namespace corvane_cli {
namespace {

// A description as one reads it: the store keeps every blank, which a screen does not show.
std::string Collapsed(const std::string& text) {
  // Tabs count as blanks, line breaks do not. Two blanks, a, blank, tab, b, blank becomes "a b":
  // leading blanks are dropped while out is empty, and the one left at the end is popped.
  std::string out;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out.push_back(blank ? ' ' : c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Keeps references to the output and the options, so both must outlive the writer.
class TreeWriter {
 public:
  TreeWriter(std::string& out, const TreeOptions& options) : out_(out), options_(options) {}

  // skipHeader is set for an entry of a collection, whose name and kind already stand on its own
  // header line.
  void Object(const Json& object, int level, bool skipHeader) {
    const Json* defaults = options_.all ? nullptr : KindDefaults(object);
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (skipHeader && (it.key() == "name" || it.key() == "kind")) continue;
      const Json& value = it.value();
      // Arrays are written even when they equal the default, so a collection is always listed with
      // its count unless the depth cuts it off.
      if (defaults && !value.is_array() && defaults->contains(it.key()) && (*defaults)[it.key()] == value) continue;
      // The keys of one object share a level, so once one is too deep the rest are as well.
      if (!Shown(level)) return;
      Indent(level);
      if (value.is_array()) {
        out_.append(it.key());
        out_.append(value.empty() ? " (empty)\n" : " (" + std::to_string(value.size()) + ")\n");
        for (const Json& entry : value) Entry(entry, level + 1);
      } else if (value.is_object()) {
        out_.append(it.key()).append(":\n");
        Object(value, level + 1, false);
      } else {
        out_.append(it.key()).append(": ");
        Scalar(it.key() == "description" && value.is_string() ? Json(Collapsed(value.get<std::string>())) : value);
        out_.push_back('\n');
      }
    }
  }

  // An object's header reads as its name, two blanks and the kind in brackets, with its properties
  // one level further in. Other values become a dashed line.
  void Entry(const Json& entry, int level) {
    if (!Shown(level)) return;
    Indent(level);
    if (!entry.is_object()) {
      out_.append("- ");
      Scalar(entry);
      out_.push_back('\n');
      return;
    }
    const auto name = entry.find("name");
    const auto kind = entry.find("kind");
    if (name != entry.end()) Scalar(*name);
    if (kind != entry.end() && kind->is_string())
      out_.append(name != entry.end() ? "  [" : "[").append(kind->get_ref<const std::string&>()).append("]");
    out_.push_back('\n');
    Object(entry, level + 1, true);
  }

  void Scalar(const Json& value) {
    if (value.is_string()) {
      out_.append(ListedName(value.get_ref<const std::string&>()));
    } else if (value.is_null()) {
      out_.append("(none)");
    } else {
      out_.append(value.dump());
    }
  }

 private:
  // Levels count from 0, so a depth of 2 shows levels 0 and 1; zero or less sets no limit.
  bool Shown(int level) const { return options_.depth <= 0 || level < options_.depth; }
  void Indent(int level) { out_.append(static_cast<size_t>(level) * 2, ' '); }

  // The defaults of an object's kind; none for what is no object of the store.
  static const Json* KindDefaults(const Json& object) {
    const auto kind = object.find("kind");
    if (kind == object.end() || !kind->is_string()) return nullptr;
    const Kind* found = FindKind(kind->get_ref<const std::string&>());
    return found ? &DefaultsOf(*found) : nullptr;
  }

  std::string& out_;
  const TreeOptions& options_;
};

// The query serves only as a test; the smart pointer releases what it returned.
bool IsDriverSession(IUnknown* object) {
  ComPtr<IZelDriverSession> driver;
  return SUCCEEDED(object->QueryInterface(cvplat::InterfaceTraits<IZelDriverSession>::iid(), driver.put_void()));
}

}  // namespace

// An object of unknown kind gives an empty object. The kind is written after the first readable
// property, so an object with none would carry no kind either.
Json DescribeObject(IUnknown* object) {
  Json description = Json::object();
  const Kind* kind = KindOf(object);
  if (!kind) return description;
  bool kindWritten = false;
  for (const Property& property : kind->properties) {
    if (!property.read) continue;
    description[JsonKey(property.name)] = property.read(object);
    if (!kindWritten) {  // right after the name
      description["kind"] = kind->typeName;
      kindWritten = true;
    }
  }
  for (const ChildCollection& child : kind->children) {
    std::unique_ptr<Collection> collection = child.open(object);
    description[JsonKey(child.name)] = DescribeCollection(*collection);
  }
  return description;
}

Json DescribeCollection(Collection& collection) {
  Json entries = Json::array();
  const bool sessions = collection.name() == "Sessions";
  const long count = collection.Count();
  // Positions start at 1, and skipped entries make the array shorter than the collection's count.
  for (long position = 1; position <= count; ++position) {
    ComPtr<IUnknown> entry = collection.At(position);
    if (!entry) continue;
    // Listed under DriverSessions; a driver session is both. A session's own collections hold
    // no driver sessions, and the store's Sessions is the only collection of that name.
    if (sessions && IsDriverSession(entry.get())) continue;
    entries.push_back(DescribeObject(entry.get()));
  }
  return entries;
}

Json DescribeStore(IZelConfigStore* store) {
  Json description = Json::object();
  // A getter that fails leaves null under its key, and the description goes on with the rest.
  auto text = [&](const char* name, HRESULT (IZelConfigStore::*get)(BSTR*)) {
    cvplat::Bstr value;
    description[name] = SUCCEEDED((store->*get)(value.put())) ? Json(value.utf8()) : Json(nullptr);
  };
  text("file", &IZelConfigStore::get_ActualLocation);
  text("name", &IZelConfigStore::get_Name);
  text("description", &IZelConfigStore::get_Description);
  text("vendor", &IZelConfigStore::get_Vendor);
  text("revision", &IZelConfigStore::get_Revision);
  for (const std::string& name : StoreCollectionNames())
    description[JsonKey(name)] = DescribeCollection(*OpenStoreCollection(store, name));
  return description;
}

// The returned reference stays good when further kinds are added, because inserting into a
// std::map does not move its elements.
const Json& DefaultsOf(const Kind& kind) {
  static std::map<std::string, Json> known;
  const auto found = known.find(kind.typeName);
  if (found != known.end()) return found->second;
  Json defaults = Json::object();
  ComPtr<IUnknown> fresh;
  // If no object can be created, the empty defaults are remembered too, and the tree then leaves
  // nothing out for this kind.
  if (SUCCEEDED(CoCreateInstance(*kind.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, fresh.put_void())))
    defaults = DescribeObject(fresh.get());
  // Without these two, a name or kind can never match a default and vanish from the tree.
  defaults.erase("name");
  defaults.erase("kind");
  return known.emplace(kind.typeName, std::move(defaults)).first->second;
}

// An object at the top has no header line, so its name and kind are written as ordinary
// properties. Array entries start at level 0.
std::string RenderTree(const Json& value, const TreeOptions& options) {
  std::string out;
  TreeWriter writer(out, options);
  if (value.is_object()) {
    writer.Object(value, 0, false);
  } else if (value.is_array()) {
    if (value.empty()) out.append("(empty)\n");
    for (const Json& entry : value) writer.Entry(entry, 0);
  } else {
    writer.Scalar(value);
    out.push_back('\n');
  }
  return out;
}

}  // namespace corvane_cli
