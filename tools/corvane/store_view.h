// The store as data: every object with its properties and collections, as JSON for scripts and
// as an indented tree for people. The tree is drawn from the same JSON, so both always agree.
#pragma once

#include "tools/corvane/object_model.h"

#include <string>

namespace corvane_cli {

Json DescribeObject(IUnknown* object);
Json DescribeCollection(Collection& collection);
Json DescribeStore(IZelConfigStore* store);

// An indented tree: scalars as "Key: value", collections as "Key (count)" with one entry per
// name, nested objects indented under their key. Empty collections are left out.
std::string RenderTree(const Json& value);

}  // namespace corvane_cli
