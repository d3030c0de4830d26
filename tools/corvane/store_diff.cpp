/*
 * Walks two stores side by side and gathers what was removed, added or changed into one list.
 * Collections pairs the entries of two collections by path segment and occurrence, and Entries
 * compares a pair's properties and then hands its child collections back to Collections, so the
 * two recurse down the object tree. The order of the list is the order of discovery. Two
 * formatters turn a finding into a line of text or JSON.
 */
#include "tools/corvane/store_diff.h"

#include <platform/bstr_string.h>

#include <map>

#include "tools/corvane/object_path.h"

namespace corvane_cli {
namespace {

// The smart pointer holds the object for as long as the list of entries lives.
struct Entry {
  std::string segment;
  ComPtr<IUnknown> object;
};

// The entries of a collection, but those of the kind left out.
std::vector<Entry> EntriesOf(Collection& collection, const Kind* leftOut) {
  std::vector<Entry> entries;
  const long count = collection.Count();
  // Positions count from 1. A position that yields no object is skipped, so it plays no part in
  // the pairing.
  for (long position = 1; position <= count; ++position)
    if (ComPtr<IUnknown> object = collection.At(position);
        object && KindOf(object.get()) != leftOut)
      entries.push_back({SegmentOf(object.get()), object});
  return entries;
}

// A name a store holds twice (a file may) pairs its first occurrences first.
using Occurrence = std::pair<std::string, int>;

// Segments A, B, A give (A,0) at 0, (B,0) at 1 and (A,1) at 2.
std::map<Occurrence, size_t> Positions(const std::vector<Entry>& entries) {
  std::map<Occurrence, size_t> positions;
  std::map<std::string, int> seen;
  for (size_t i = 0; i < entries.size(); ++i)
    positions[{entries[i].segment, seen[entries[i].segment]++}] = i;
  return positions;
}

class Comparison {
 public:
  std::vector<Difference> differences;

  void Collections(const std::string& path, Collection& before, Collection& after,
                   const Kind* leftOut = nullptr) {
    const std::vector<Entry> old = EntriesOf(before, leftOut), now = EntriesOf(after, leftOut);
    const std::map<Occurrence, size_t> oldPositions = Positions(old), newPositions = Positions(now);
    std::map<std::string, int> seen;
    // If before holds A twice and after once, (A,1) finds no partner and one removal of A is told.
    for (const Entry& entry : old)
      if (!newPositions.contains({entry.segment, seen[entry.segment]++}))
        differences.push_back({Difference::Change::Removed, EntryPath(path, entry), {}, {}, {}});
    // The second pass numbers after's entries from zero again; with the old counts its first A
    // would be looked up as a later one.
    seen.clear();
    for (const Entry& entry : now) {
      const auto match = oldPositions.find({entry.segment, seen[entry.segment]++});
      if (match == oldPositions.end())
        differences.push_back({Difference::Change::Added, EntryPath(path, entry), {}, {}, {}});
      else
        Entries(EntryPath(path, entry), old[match->second].object.get(), entry.object.get());
    }
  }

 private:
  static std::string EntryPath(const std::string& path, const Entry& entry) {
    return path + "/" + EscapeSegment(entry.segment);
  }

  void Entries(const std::string& path, IUnknown* before, IUnknown* after) {
    const Kind* oldKind = KindOf(before);
    const Kind* newKind = KindOf(after);
    // A setting that changed kind under the same name (an Integer become a Real) is another
    // setting.
    if (oldKind != newKind || !newKind) {
      // The early return also keeps an unknown kind from being dereferenced below.
      differences.push_back({Difference::Change::Removed, path, {}, {}, {}});
      differences.push_back({Difference::Change::Added, path, {}, {}, {}});
      return;
    }
    // Both objects are of one kind here, so the same readers serve both. A property without a
    // reader can't be compared.
    for (const Property& property : newKind->properties) {
      if (!property.read) continue;
      Json old = property.read(before), now = property.read(after);
      if (old != now)
        differences.push_back({Difference::Change::Changed, path, property.name, old, now});
    }
    // The opened collections are temporaries that live until the whole recursive call has
    // returned.
    for (const ChildCollection& child : newKind->children)
      Collections(path + "/" + child.name, *child.open(before), *child.open(after));
  }
};

const char* Word(Difference::Change change) {
  switch (change) {
    case Difference::Change::Added:
      return "added";
    case Difference::Change::Removed:
      return "removed";
    case Difference::Change::Changed:
      break;
  }
  return "changed";
}

}  // namespace

std::vector<Difference> CompareStores(IZelConfigStore* before, IZelConfigStore* after) {
  Comparison comparison;
  // The store's own description is the one property of the store a file's author writes; its name,
  // vendor and revision are the library's, and its locations say where it was read.
  const auto description = [](IZelConfigStore* store) {
    // A description that cannot be read becomes null, which differs from an empty text.
    cvplat::Bstr text;
    return SUCCEEDED(store->get_Description(text.put())) ? Json(text.utf8()) : Json(nullptr);
  };
  if (Json old = description(before), now = description(after); old != now)
    comparison.differences.push_back({Difference::Change::Changed, "", "Description", old, now});
  // The store's Sessions hold its driver sessions too; each is told once, under DriverSessions.
  const Kind* driverSession = FindKind("driver-session");
  for (const std::string& name : StoreCollectionNames())
    comparison.Collections(name, *OpenStoreCollection(before, name),
                           *OpenStoreCollection(after, name),
                           name == "Sessions" ? driverSession : nullptr);
  // The list is a member of a local, which a plain return would copy.
  return std::move(comparison.differences);
}

// With an empty path, the store itself, the property follows the word directly: changed
// Description: "a" -> "b".
std::string DifferenceLine(const Difference& difference) {
  std::string line = std::string(Word(difference.change)) + " " + difference.path;
  if (difference.change == Difference::Change::Changed)
    line.append(difference.path.empty() ? "" : " ")
        .append(difference.property)
        .append(": ")
        .append(difference.before.dump())
        .append(" -> ")
        .append(difference.after.dump());
  return line + "\n";
}

Json DifferenceJson(const Difference& difference) {
  Json json = {{"change", Word(difference.change)}, {"path", difference.path}};
  if (difference.change == Difference::Change::Changed) {
    json["property"] = difference.property;
    json["before"] = difference.before;
    json["after"] = difference.after;
  }
  return json;
}

}  // namespace corvane_cli
