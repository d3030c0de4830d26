// UTF-16 <-> UTF-8.
//
// Ill-formed input is replaced rather than rejected: text read from files or the environment must
// always be displayable. UTF-8 decoding replaces each maximal ill-formed subpart with one U+FFFD
// (the usual practice), and refuses overlong forms, encoded surrogates and values past U+10FFFF.
#include <platform/text.h>

namespace cvplat {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendUtf16(std::u16string* out, char32_t c) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
  }
}

// The allowed range of the second byte after a lead byte; later bytes are always 80..BF.
// Narrowing the second byte is what excludes overlong forms, surrogates and values > U+10FFFF.
struct LeadInfo {
  int trailing;  // continuation bytes expected; -1 for a byte that cannot start a sequence
  unsigned char low;
  unsigned char high;
};

LeadInfo InfoFor(unsigned char lead) {
  if (lead < 0x80) return {0, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
  if (lead == 0xE0) return {2, 0xA0, 0xBF};
  if (lead == 0xED) return {2, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
  if (lead == 0xF0) return {3, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
  if (lead == 0xF4) return {3, 0x80, 0x8F};
  return {-1, 0, 0};
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  // Nearly every text of a store is ASCII: that part is copied a unit to a byte, without the
  // per-character appends the rest takes.
  std::size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
  std::string out(ascii, '\0');
  for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
  if (ascii == text.size()) return out;
  out.reserve(text.size());
  for (std::size_t i = ascii; i < text.size(); ++i) {
    char32_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacement;
    }
    AppendUtf8(&out, c);
  }
  return out;
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const LeadInfo info = InfoFor(lead);
    ++i;
    if (info.trailing == 0) {
      out.push_back(lead);
      continue;
    }
    if (info.trailing < 0) {
      out.push_back(kReplacement);
      continue;
    }
    char32_t c = lead & (0x3F >> info.trailing);
    bool complete = true;
    for (int k = 0; k < info.trailing; ++k) {
      const unsigned char low = k == 0 ? info.low : 0x80;
      const unsigned char high = k == 0 ? info.high : 0xBF;
      if (i >= text.size() || static_cast<unsigned char>(text[i]) < low ||
          static_cast<unsigned char>(text[i]) > high) {
        // The offending byte is not consumed: it may start the next sequence.
        complete = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
      ++i;
    }
    AppendUtf16(&out, complete ? c : kReplacement);
  }
  return out;
}

}  // namespace cvplat
