// What `corvane resolve` prints of a resolution, in the order and shape `show` uses for the same
// objects.
#pragma once

#include <corvane/resolve.h>

#include "tools/corvane/object_model.h"

namespace corvane_cli {

Json DescribeResolution(const corvane::Resolution& resolution);

}  // namespace corvane_cli
