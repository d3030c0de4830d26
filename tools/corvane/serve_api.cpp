/*
 * Answers the page's reads and edits with a status, a content type, a body and the version of the
 * store file. AnswerRead and AnswerEdit are the entry points and turn exceptions into answers:
 * BadRequest becomes 400, StaleVersion 409 and CommandFailure 422. Read picks the endpoint, while
 * ChangeOf turns the body of an edit into a StoreChange for ServedStore to apply. The version
 * links the two sides, since an edit has to name the state of the file it was based on.
 */
#include "tools/corvane/serve_api.h"

#include "tools/corvane/command_views.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/json_key.h"
#include "tools/corvane/kind_help.h"
#include "tools/corvane/object_path.h"
#include "tools/corvane/resolution_view.h"
#include "tools/corvane/warning_report.h"

#include <charconv>
#include <functional>
#include <optional>

namespace corvane_cli {
namespace {

// A request the API cannot take as it is: 400 and the reason.
struct BadRequest {
  std::string reason;
};

// The version is left empty here; the handlers for a bad request fill it in afterwards.
ApiAnswer PlainAnswer(int status, const std::string& reason) {
  return ApiAnswer{status, "text/plain; charset=utf-8", reason + "\n", {}};
}

// What a command prints with --json, byte for byte.
std::string Printed(const Json& value) { return value.dump(2) + "\n"; }

// The fallback stands in only for a parameter that is absent; one given without a value comes back
// as empty text.
std::string Param(const QueryParams& query, const std::string& name, const std::string& fallback = {}) {
  const auto found = query.find(name);
  return found == query.end() ? fallback : found->second;
}

// A value over the limit is refused, not cut down: limit=1001 with a most of 1000 is a bad
// request. "5x" fails because the end is not reached, and "-1" because an unsigned number takes no
// sign. An empty parameter counts as absent.
size_t Count(const QueryParams& query, const std::string& name, size_t fallback, size_t most) {
  const std::string text = Param(query, name);
  if (text.empty()) return fallback;
  size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > most)
    throw BadRequest{name + " is a whole number from 0 to " + std::to_string(most)};
  return value;
}

// Changes ASCII letters only, which leaves the bytes of other UTF-8 characters whole; "É" and "é"
// therefore stay different in a search.
std::string Lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Only the new segment is escaped, since the parent is already a path: "Sessions" and "a/b" give
// "Sessions/a\/b". Escaping the parent too would destroy its separators.
std::string ChildPath(const std::string& parent, const std::string& segment) {
  return parent.empty() ? EscapeSegment(segment) : parent + "/" + EscapeSegment(segment);
}

Json StoreSummary(ServedStore& served) {
  IZelConfigStore* store = served.Current();
  Json collections = Json::array();
  for (const std::string& name : StoreCollectionNames())
    collections.push_back({{"name", name}, {"key", JsonKey(name)}, {"count", OpenStoreCollection(store, name)->Count()}});
  return {{"file", served.file()}, {"collections", std::move(collections)}};
}

Json Level(ServedStore& served, const QueryParams& query) {
  const std::string path = Param(query, "path");
  // The offset has no upper bound of its own, while a page of entries is held to 1000.
  const size_t offset = Count(query, "offset", 0, SIZE_MAX);
  const size_t limit = Count(query, "limit", 200, 1000);
  ListedLevel level = ListLevel(served.Current(), path, offset, limit);
  Json items = Json::array();
  for (ListedEntry& entry : level.entries) {
    // An entry that is a collection has no kind. It has children when it holds at least one entry,
    // whereas an object has them as soon as its kind has collections, even if those are all empty.
    const Kind* kind = entry.object ? KindOf(entry.object.get()) : nullptr;
    items.push_back({{"name", entry.name},
                     {"path", ChildPath(path, entry.name)},
                     {"kind", kind ? Json(kind->typeName) : Json(nullptr)},
                     {"hasChildren", entry.collection ? entry.collection->Count() > 0 : kind && !kind->children.empty()}});
  }
  return {{"path", path}, {"total", level.total}, {"items", std::move(items)}};
}

// Depth first in the store's order. A driver session is in Sessions and in DriverSessions; it is
// found once, under DriverSessions, as show lists it.
Json Search(ServedStore& served, const QueryParams& query) {
  // Both sides of the comparison are lowered. An empty query is found in every name, so it lists
  // everything up to the limit.
  const std::string text = Lowered(Param(query, "q"));
  const size_t limit = Count(query, "limit", 50, 1000);
  Json items = Json::array();
  bool more = false;
  // Returns false to stop the whole walk, not just this collection; each level passes it up, and
  // the loop over the store's collections ends on it. It is a std::function because a lambda
  // cannot call itself by name.
  std::function<bool(Collection&, const std::string&)> visit = [&](Collection& collection, const std::string& path) {
    const long count = collection.Count();
    for (long position = 1; position <= count; ++position) {
      ComPtr<IUnknown> entry = collection.At(position);
      if (!entry) continue;
      const Kind* kind = KindOf(entry.get());
      // Only the top-level collection has exactly this path. Skipping the entry also skips what
      // lies below it, which the walk reaches through DriverSessions instead.
      if (path == "Sessions" && kind && kind->typeName == "DriverSession") continue;
      // The path uses the segment and the match uses the name, because the two can differ: a
      // published API's segment is its composite key.
      const std::string entryPath = ChildPath(path, SegmentOf(entry.get()));
      const std::string name = NameOf(entry.get());
      if (Lowered(name).find(text) != std::string::npos) {
        // Tested only when another match turns up, so "more" is true only if something was really
        // left out: with a limit of 2 and exactly 2 matches it stays false.
        if (items.size() == limit) {
          more = true;
          return false;
        }
        items.push_back({{"name", name}, {"path", entryPath}, {"kind", kind ? Json(kind->typeName) : Json(nullptr)}});
      }
      // Children are visited whether or not the entry itself matched.
      if (kind)
        for (const ChildCollection& child : kind->children)
          if (!visit(*child.open(entry.get()), ChildPath(entryPath, child.name))) return false;
    }
    return true;
  };
  IZelConfigStore* store = served.Current();
  for (const std::string& name : StoreCollectionNames())
    if (!visit(*OpenStoreCollection(store, name), name)) break;
  return {{"items", std::move(items)}, {"more", more}};
}

ApiAnswer Read(ServedStore& served, const std::string& path, const QueryParams& query) {
  // Answers read from the file itself (resolve's index, check's document) name the state
  // found before they were read.
  const std::string version = FileVersion(served.file());
  // The value is computed before this lambda runs, so served.version() is asked after the store
  // has been read for the answer.
  auto fromStore = [&](const Json& value) { return ApiAnswer{200, "application/json", Printed(value), served.version()}; };
  if (path == "/api/store") return fromStore(StoreSummary(served));
  if (path == "/api/ls") return fromStore(Level(served, query));
  if (path == "/api/show") return fromStore(ShowJson(served.Current(), Param(query, "path")));
  if (path == "/api/search") return fromStore(Search(served, query));
  if (path == "/api/kinds") return ApiAnswer{200, "application/json", Printed(KindsJson()), version};
  if (path == "/api/check")
    return ApiAnswer{200, "application/json", Printed(WarningsAsJson(CheckWarnings(served.file()))), version};
  if (path == "/api/resolve") {
    const std::string name = Param(query, "name");
    if (name.empty()) throw BadRequest{"resolve needs name=NAME"};
    const Json resolution = ResolveJson(served.file(), name);
    // Resolve is the one endpoint with a text form; for it the same JSON goes through the tree
    // instead of being printed.
    if (Param(query, "format") == "text")
      return ApiAnswer{200, "text/plain; charset=utf-8", ResolutionTree(resolution), version};
    return ApiAnswer{200, "application/json", Printed(resolution), version};
  }
  return PlainAnswer(404, "no such endpoint");
}

// A member of the body that must be text when present; throws for another type.
std::optional<std::string> Text(const Json& body, const char* key, bool required) {
  const auto found = body.find(key);
  // An explicit null counts as absent. With required set this either returns text or throws, which
  // is why callers dereference the result without a test.
  if (found == body.end() || found->is_null()) {
    if (required) throw BadRequest{std::string("the body needs \"") + key + "\""};
    return std::nullopt;
  }
  if (!found->is_string()) throw BadRequest{std::string("\"") + key + "\" is a JSON string"};
  return found->get<std::string>();
}

// A value as the command line takes it: text as it is, a number or true/false as written.
std::string ValueText(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

// Builds the change without applying it; a body that lacks something is refused before the store
// is touched. The property name is handed out through the pointer as soon as it is known, so that
// a refusal later on can say which property it concerns.
StoreChange ChangeOf(const std::string& path, const Json& body, std::optional<std::string>* property) {
  if (path == "/api/set") {
    SetOptions set;
    set.path = *Text(body, "path", true);
    set.property = *Text(body, "property", true);
    *property = set.property;
    // Empty text is a value like any other, but a missing or null value, an object or an array is
    // refused.
    const auto value = body.find("value");
    if (value == body.end() || value->is_null() || value->is_object() || value->is_array())
      throw BadRequest{"the body needs \"value\", the text the tool takes"};
    set.value = ValueText(*value);
    return SetChange(set);
  }
  if (path == "/api/add") {
    AddOptions add;
    add.kind = *Text(body, "kind", true);
    add.name = *Text(body, "name", true);
    add.in = Text(body, "in", false).value_or("");
    if (const auto properties = body.find("properties"); properties != body.end() && !properties->is_null()) {
      if (!properties->is_object()) throw BadRequest{"\"properties\" is a JSON object of PROPERTY: VALUE"};
      // Joined as NAME=VALUE, the form AddOptions takes its assignments in.
      for (const auto& [name, value] : properties->items()) add.assignments.push_back(name + "=" + ValueText(value));
    }
    if (const auto members = body.find("members"); members != body.end() && !members->is_null()) {
      if (!members->is_array()) throw BadRequest{"\"members\" is a JSON array of objects"};
      // Each member goes on as its own JSON text; whether it is an object is not tested here.
      for (const Json& member : *members) add.members.push_back(member.dump());
    }
    return AddChange(add);
  }
  if (path == "/api/remove") {
    RemoveOptions removal;
    removal.path = *Text(body, "path", true);
    return RemoveChange(removal);
  }
  // Any path that is none of the three above is taken as a bind, so a new edit endpoint needs its
  // branch before this point.
  BindOptions bind;
  bind.session = *Text(body, "session", true);
  const std::optional<std::string> module = Text(body, "module", false), asset = Text(body, "asset", false);
  // The flags keep "not mentioned" apart from "empty": a body with "asset": "" sets assetGiven
  // with empty text, while one without it, or with null, leaves the flag false.
  bind.moduleGiven = module.has_value();
  bind.assetGiven = asset.has_value();
  bind.module = module.value_or("");
  bind.asset = asset.value_or("");
  return BindChange(bind);
}

// When the store itself refused, its description, code and source are passed on. Otherwise the
// failure came from the tool: the description is its own message, the code is null and the source
// is "corvane".
ApiAnswer Refused(const CommandFailure& failure, const std::optional<std::string>& property, std::string version) {
  const std::optional<StoreRefusal>& refusal = failure.refusal();
  Json answer = {{"error", "refused"},
                 {"description", refusal ? refusal->description : OneLine(failure.what())},
                 {"property", property ? Json(*property) : Json(nullptr)},
                 {"hresult", refusal ? Json(static_cast<long long>(refusal->hresult)) : Json(nullptr)},
                 {"source", refusal ? refusal->source : std::string("corvane")},
                 {"message", OneLine(failure.what())}};
  return ApiAnswer{422, "application/json", Printed(answer), std::move(version)};
}

}  // namespace

ApiAnswer AnswerRead(ServedStore& store, const std::string& path, const QueryParams& query) {
  try {
    return Read(store, path, query);
  } catch (const BadRequest& bad) {
    ApiAnswer answer = PlainAnswer(400, bad.reason);
    answer.version = FileVersion(store.file());
    return answer;
  } catch (const CommandFailure& failure) {
    return Refused(failure, std::nullopt, FileVersion(store.file()));
  }
}

ApiAnswer AnswerEdit(ServedStore& store, const std::string& path, const std::string& body) {
  // Declared outside the try block so that the handler for CommandFailure can still read what
  // ChangeOf put in it.
  std::optional<std::string> property;
  try {
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
    // line turns into a 400 like any other bad body.
    const Json request = Json::parse(body, nullptr, false);
    if (request.is_discarded() || !request.is_object()) throw BadRequest{"the body is not a JSON object"};
    // Required before the change is built, so an edit that does not say which state it was based
    // on goes no further.
    const std::string version = *Text(request, "version", true);
    const StoreChange change = ChangeOf(path, request, &property);
    const std::string done = store.Edit(version, change);
    // Read again after the edit, because the page needs the new version for its next one; the old
    // one would now be stale.
    const std::string now = FileVersion(store.file());
    return ApiAnswer{200, "application/json", Printed({{"message", done}, {"version", now}}), now};
  } catch (const BadRequest& bad) {
    ApiAnswer answer = PlainAnswer(400, bad.reason);
    answer.version = FileVersion(store.file());
    return answer;
  } catch (const StaleVersion& stale) {
    // Carries the current version in the body as well as in the answer, so the page can reload and
    // base its next edit on it.
    const Json answer = {{"error", "changed"},
                         {"description", "The store file changed since the page read it; the current store is shown."},
                         {"version", stale.current}};
    return ApiAnswer{409, "application/json", Printed(answer), stale.current};
  } catch (const CommandFailure& failure) {
    return Refused(failure, property, FileVersion(store.file()));
  }
}

}  // namespace corvane_cli
