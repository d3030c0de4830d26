// Formatting of message-table texts: inserts %1..%9 are replaced once (text inside an insert is
// never scanned again), "%%" gives "%", and the final line break of a table text becomes one
// blank, as message formatting with a maximum-width mask does.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cvplat {
std::string FormatMessageText(std::string_view pattern, std::span<const std::string> inserts);
}  // namespace cvplat
