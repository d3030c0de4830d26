// What a store file holds that the store accepts but that is almost certainly not what its
// author meant: an id defined twice, inverted or overlapping ranges, a virtual name that maps to
// no physical name or outside its ranges, sessions and logical names that lead nowhere, module
// settings that never reach a session. The store's own rules let these through (stored files may
// rely on that); the tool tells.
#pragma once

#include <platform/xml.h>

#include <string>
#include <vector>

namespace corvane_cli {

struct StoreWarning {
  long line = 0;     // in the file; 0 when no line is known
  std::string path;  // the entry's path, as the tool's commands take it
  std::string kind;  // a stable identifier: "duplicateId", "invertedRange", ...
  std::string message;
};

// In document order of the element each concerns.
std::vector<StoreWarning> FindStoreWarnings(const cvplat::xml::Document& document);

}  // namespace corvane_cli
