// What the tool takes as the name of a new or renamed object. The store keys names as they are;
// the tool refuses names that cannot be told apart on a screen or typed back on a command line.
#pragma once

#include <string_view>

namespace corvane_cli {

// Throws a usage failure for a name made only of blanks, or one holding a control character
// (tab, newline, ...). An empty name is left to the store's own rules.
void CheckNewName(std::string_view name);

}  // namespace corvane_cli
