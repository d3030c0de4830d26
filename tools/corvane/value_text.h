// Values typed on the command line, read strictly: a value that is not wholly a number (or a
// truth value) is a usage error, never a silent zero.
#pragma once

#include <platform/platform.h>

#include <string>
#include <string_view>

namespace corvane_cli {

LONG ParseInteger(std::string_view text, std::string_view what);
double ParseReal(std::string_view text, std::string_view what);
// true/false, yes/no, on/off, 1/0, in any letter case.
bool ParseBoolean(std::string_view text, std::string_view what);

}  // namespace corvane_cli
