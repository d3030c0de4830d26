/*
 * Carries text between UTF-8 and Bstr by way of ToUtf16 and ToUtf8.
 */
#include <platform/bstr_string.h>
#include <platform/text.h>

namespace cvplat {

Bstr Bstr::FromUtf8(std::string_view text) { return Bstr(std::u16string_view(ToUtf16(text))); }

std::string Bstr::utf8() const { return ToUtf8(view()); }

}  // namespace cvplat
