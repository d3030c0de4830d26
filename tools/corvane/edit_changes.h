// The changes add, set, remove and bind make, apart from the file they are made to: the command
// line runs each through EditStore, the configuration page through the same facility with its
// check that the page's view is still current.
#pragma once

#include "tools/corvane/commands.h"
#include "tools/corvane/object_model.h"

#include <functional>
#include <string>

namespace corvane_cli {

// Makes the change to a store read under the edit's lock and returns what it did, for the user.
// Throws CommandFailure; what the options get wrong by themselves is refused when the change is
// made, before any file is read.
using StoreChange = std::function<std::string(IZelConfigStore*)>;

StoreChange AddChange(const AddOptions& options);
StoreChange SetChange(const SetOptions& options);
StoreChange RemoveChange(const RemoveOptions& options);
StoreChange BindChange(const BindOptions& options);

}  // namespace corvane_cli
