// Conversions between UTF-16 (the object model's strings) and UTF-8 (the narrow code page).
#pragma once

#include <platform/types.h>

#include <string>
#include <string_view>

namespace cvplat {
// Ill-formed sequences become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(std::string_view text);
}  // namespace cvplat
