// What the tool tells of its kinds and their properties (`kinds`, `add KIND --help`), drawn from
// the same table the edits use, with the defaults a new object of the store really has.
#pragma once

#include <string>

#include "tools/corvane/object_model.h"

namespace corvane_cli {

// Where a new object of the kind goes, in the user's words.
std::string PlaceOf(const Kind& kind);

// One kind a line: its word and description.
std::string KindsText();
// Every kind with its properties: type, the words it takes, default, whether it can be set.
Json KindsJson();

// The part `add KIND --help` adds: the kind's properties, one a line.
std::string PropertiesHelp(const Kind& kind);

}  // namespace corvane_cli
