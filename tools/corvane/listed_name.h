// How ls prints a name so that every line shows one whole name and no two names look alike.
#pragma once

#include <string>
#include <string_view>

namespace corvane_cli {

// The name as it is, unless it is empty, begins or ends with a blank, or holds a control
// character (U+0000-U+001F, U+007F-U+009F) or a quote (" or '). Such a name is written as a JSON
// string: in double quotes, with \" and \\, \b \f \n \r \t, and \u00XX for the other control
// characters. A bare name therefore never begins with a double quote.
std::string ListedName(std::string_view name);

// Whether text holds one of those control characters.
bool HoldsControlCharacter(std::string_view text);

}  // namespace corvane_cli
