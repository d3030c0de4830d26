// What `corvane resolve` prints of a resolution, in the order and shape `show` uses for the same
// objects.
#pragma once

#include <corvane/resolve.h>

#include "tools/corvane/object_model.h"

namespace corvane_cli {

Json DescribeResolution(const corvane::Resolution& resolution);

// The resolution as text: the tree of its JSON, with each range's mapping in one line
// ("mapping: Scan1..8 -> Channel101..108", "Scan9..3 -> (inverted range)").
std::string ResolutionTree(const Json& resolution);

}  // namespace corvane_cli
