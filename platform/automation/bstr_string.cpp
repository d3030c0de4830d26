#include <platform/bstr_string.h>
#include <platform/text.h>

namespace cvplat {

// Nearly every text a store holds is ASCII: it is widened straight into the string, without the
// UTF-16 copy in between.
Bstr Bstr::FromUtf8(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return Bstr(std::u16string_view(ToUtf16(text)));
  }
  if (text.size() > UINT32_MAX) throw std::bad_alloc();
  Bstr result;
  result.s_ = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
  if (!result.s_) throw std::bad_alloc();
  for (std::size_t i = 0; i < text.size(); ++i) result.s_[i] = static_cast<unsigned char>(text[i]);
  return result;
}

std::string Bstr::utf8() const { return ToUtf8(view()); }

}  // namespace cvplat
