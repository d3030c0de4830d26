/*
 * Builds a JSON description of a store and renders such JSON as indented text. DescribeStore reads
 * the store's own fields and hands its collections to DescribeCollection, which calls
 * DescribeObject for each element; that one goes back to DescribeCollection for nested
 * collections. RenderTree runs the same way over the finished JSON, with RenderObject and
 * RenderEntry calling each other and the depth growing by one per level.
 */
#include "tools/corvane/store_view.h"

#include <platform/bstr_string.h>

namespace corvane_cli {
namespace {

void AppendScalar(std::string& out, const Json& value) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // An empty string is shown as a pair of quotes, to stay distinct from null, which appears as
    // "(none)".
    out.append(text.empty() ? "\"\"" : text);
  } else if (value.is_null()) {
    out.append("(none)");
  } else {
    out.append(value.dump());
  }
}

void Indent(std::string& out, int depth) { out.append(static_cast<size_t>(depth) * 2, ' '); }

// Declared ahead because RenderEntry and RenderObject call each other.
void RenderObject(std::string& out, const Json& object, int depth, bool skipHeader);

// Writes one array element. An object gets a header line such as "Scan  [VirtualName]" made from
// its Name and Kind, with its other members one level deeper; anything else becomes a "- " line.
// Either part of the header may be absent.
void RenderEntry(std::string& out, const Json& entry, int depth) {
  Indent(out, depth);
  if (!entry.is_object()) {
    out.append("- ");
    AppendScalar(out, entry);
    out.push_back('\n');
    return;
  }
  const auto name = entry.find("Name");
  const auto kind = entry.find("Kind");
  if (name != entry.end()) AppendScalar(out, *name);
  if (kind != entry.end()) out.append(name != entry.end() ? "  [" : "[").append(kind->get_ref<const std::string&>()).append("]");
  out.push_back('\n');
  RenderObject(out, entry, depth + 1, true);
}

void RenderObject(std::string& out, const Json& object, int depth, bool skipHeader) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    // The entry's header line already shows these two. Objects nested under a key have no such
    // header, so they are rendered with skipHeader false and keep both.
    if (skipHeader && (it.key() == "Name" || it.key() == "Kind")) continue;
    const Json& value = it.value();
    if (value.is_array()) {
      if (value.empty()) continue;
      Indent(out, depth);
      out.append(it.key()).append(" (").append(std::to_string(value.size())).append(")\n");
      for (const Json& entry : value) RenderEntry(out, entry, depth + 1);
    } else if (value.is_object()) {
      Indent(out, depth);
      out.append(it.key()).append(":\n");
      RenderObject(out, value, depth + 1, false);
    } else {
      Indent(out, depth);
      out.append(it.key()).append(": ");
      AppendScalar(out, value);
      out.push_back('\n');
    }
  }
}

}  // namespace

Json DescribeObject(IUnknown* object) {
  Json description = Json::object();
  const Kind* kind = KindOf(object);
  // An object of unknown kind gives an empty JSON object, not an error.
  if (!kind) return description;
  bool kindWritten = false;
  for (const Property& property : kind->properties) {
    if (!property.read) continue;
    description[property.name] = property.read(object);
    // Json keeps insertion order, so Kind lands directly behind the first readable property. A
    // kind with no readable property gets no Kind member.
    if (!kindWritten) {  // right after the name
      description["Kind"] = kind->typeName;
      kindWritten = true;
    }
  }
  for (const ChildCollection& child : kind->children) {
    std::unique_ptr<Collection> collection = child.open(object);
    description[child.name] = DescribeCollection(*collection);
  }
  return description;
}

Json DescribeCollection(Collection& collection) {
  Json entries = Json::array();
  const long count = collection.Count();
  for (long position = 1; position <= count; ++position) {
    ComPtr<IUnknown> entry = collection.At(position);
    // Empty positions are skipped, so the array can be shorter than Count() and an index in it
    // need not match the position minus one.
    if (entry) entries.push_back(DescribeObject(entry.get()));
  }
  return entries;
}

Json DescribeStore(IZelConfigStore* store) {
  Json description = Json::object();
  auto text = [&](const char* name, HRESULT (IZelConfigStore::*get)(BSTR*)) {
    cvplat::Bstr value;
    // A getter that fails yields null for its field, and the rest of the store is still described.
    description[name] = SUCCEEDED((store->*get)(value.put())) ? Json(value.utf8()) : Json(nullptr);
  };
  text("File", &IZelConfigStore::get_ActualLocation);
  text("Name", &IZelConfigStore::get_Name);
  text("Description", &IZelConfigStore::get_Description);
  text("Vendor", &IZelConfigStore::get_Vendor);
  text("Revision", &IZelConfigStore::get_Revision);
  for (const std::string& name : StoreCollectionNames())
    description[name] = DescribeCollection(*OpenStoreCollection(store, name));
  return description;
}

std::string RenderTree(const Json& value) {
  std::string out;
  if (value.is_object()) {
    RenderObject(out, value, 0, false);
  } else if (value.is_array()) {
    for (const Json& entry : value) RenderEntry(out, entry, 0);
  } else {
    AppendScalar(out, value);
    out.push_back('\n');
  }
  return out;
}

}  // namespace corvane_cli
