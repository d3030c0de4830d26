// Paths name objects and collections inside a store, from one of the store's collections down:
//
//   SoftwareModules/ACME34401/DataComponents/Configurable Initial Settings/DataComponents/Range
//   DriverSessions/BenchDmmSession/VirtualNames/Scan/VirtualRanges/#1
//   PublishedAPIs/Dmm.4.1.COM
//
// Segments alternate between a collection name (matched in any letter case) and an entry of that
// collection: its name, "#N" for the entry at 1-based position N, or for a published API its key
// Name.Major.Minor.Type (a bare name does when only one API carries it). A "/" or "\" inside a
// name is written "\/" or "\\"; "\#" at the start of a segment is a name that begins with "#".
#pragma once

#include "tools/corvane/object_model.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane_cli {

struct PathSegment {
  std::string text;
  bool position = false;  // "#N"
};

// Throws a usage failure for an empty path or segment, a trailing "\", an escape of any other
// character or a bad position.
std::vector<PathSegment> SplitPath(std::string_view path);
std::string EscapeSegment(std::string_view name);

struct PathTarget {
  std::unique_ptr<Collection> collection;  // the collection named, or the one holding the object
  ComPtr<IUnknown> object;                 // null when the path names a collection
};

// Throws a usage failure for a collection the object model does not have there, a refusal with
// the store's own description for an entry the store does not hold.
PathTarget ResolvePath(IZelConfigStore* store, std::string_view path);

}  // namespace corvane_cli
