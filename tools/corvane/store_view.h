// The store as data: every object with its properties and collections, as JSON for scripts (and
// for export and import) and as an indented tree for people. The tree is drawn from the same
// JSON, so both always agree.
//
// The JSON's keys are the object model's names in camelCase (json_key.h); each object's "name"
// comes first, then its "kind" (the class, "DriverSession"). A driver session of the store sits in
// both its Sessions and DriverSessions collections; the view lists it once, under
// "driverSessions", so "sessions" holds the sessions that are not driver sessions.
#pragma once

#include "tools/corvane/object_model.h"

#include <string>

namespace corvane_cli {

Json DescribeObject(IUnknown* object);
Json DescribeCollection(Collection& collection);
Json DescribeStore(IZelConfigStore* store);

// What a new object of the kind holds, described as DescribeObject does.
const Json& DefaultsOf(const Kind& kind);

struct TreeOptions {
  bool all = true;  // false: an object's properties equal to its kind's defaults are left out
  int depth = 0;    // lines at most this many levels deep; 0 for all
};

// An indented tree: scalars as "key: value", collections as "key (count)" with one entry per
// name (or "key (empty)"), nested objects indented under their key. Names, and texts that would
// not read back as they are, are quoted as ls quotes them; descriptions have their runs of blanks
// collapsed and no blanks at their ends.
std::string RenderTree(const Json& value, const TreeOptions& options = {});

}  // namespace corvane_cli
