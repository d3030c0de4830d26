// The library's message table: one US English text per status code that has a message.
#pragma once

#include <platform/types.h>

#include <string_view>

namespace corvane {
// The table text for code, ending in its line break, or an empty view when the code has none.
std::string_view MessageText(HRESULT code);
}  // namespace corvane
