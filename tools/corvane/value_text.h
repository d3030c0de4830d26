// Values typed on the command line, read strictly: a value that is not wholly a number (or a
// truth value) is a usage error, never a silent zero.
#pragma once

#include <platform/platform.h>

#include <string>
#include <string_view>

namespace corvane_cli {

LONG ParseInteger(std::string_view text, std::string_view what);
double ParseReal(std::string_view text, std::string_view what);
// The words ParseBoolean takes, true's before false's in each pair: true/false, yes/no, on/off, 1/0.
inline constexpr std::string_view kTrueWords[] = {"true", "yes", "on", "1"};
inline constexpr std::string_view kFalseWords[] = {"false", "no", "off", "0"};

// One of kTrueWords or kFalseWords, in any letter case.
bool ParseBoolean(std::string_view text, std::string_view what);

}  // namespace corvane_cli
