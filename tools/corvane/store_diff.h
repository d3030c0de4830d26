// Two stores compared entry by entry through the object model, so that what differs is told in
// the tool's paths and properties, whatever the files' layout, ids or order of attributes.
#pragma once

#include <string>
#include <vector>

#include "tools/corvane/object_model.h"

namespace corvane_cli {

struct Difference {
  enum class Change { Added, Removed, Changed };
  Change change;
  std::string path;      // the entry, as the tool's paths name it; empty for the store itself
  std::string property;  // for Changed
  Json before, after;    // for Changed: the values as show --json prints them
};

// What turns before into after, in the order of the stores' collections and of after's entries,
// an entry's removal before the additions of its collection.
std::vector<Difference> CompareStores(IZelConfigStore* before, IZelConfigStore* after);

// "changed DriverSessions/S Description: "old" -> "new"".
std::string DifferenceLine(const Difference& difference);
Json DifferenceJson(const Difference& difference);

}  // namespace corvane_cli
