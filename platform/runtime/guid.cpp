// Text form of GUIDs: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
//
// Parsing is done digit by digit rather than with strtoul, which would let signs, "0x" prefixes
// and blanks slip into a group.
#include <platform/guid.h>

#include <cstddef>

namespace cvplat {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::size_t kBareLength = 36;  // without braces
constexpr std::size_t kDashPositions[] = {8, 13, 18, 23};

// Emits the highest digit first and keeps leading zeros: 0x0F with two digits is shifted by 4,
// then by 0, giving "0F".
void AppendHex(std::string* text, std::uint64_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    text->push_back(kHexDigits[(value >> shift) & 0xF]);
  }
}

// Accepts both letter cases. The result is 0 to 15, or -1 for any other character, including a
// dash.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads `digits` hex digits starting at `*position` and moves past them.
bool ReadHex(const std::string& text, std::size_t* position, int digits, std::uint64_t* value) {
  // Collected locally, so *value is unchanged on failure. The caller must make sure that `digits`
  // characters remain, as the length is not checked here.
  std::uint64_t result = 0;
  for (int i = 0; i < digits; ++i) {
    const int digit = HexValue(text[*position]);
    if (digit < 0) return false;
    result = (result << 4) | static_cast<std::uint64_t>(digit);
    ++*position;
  }
  *value = result;
  return true;
}

}  // namespace

std::string GuidToString(REFGUID guid) {
  std::string text;
  text.reserve(kBareLength + 2);
  text.push_back('{');
  AppendHex(&text, guid.Data1, 8);
  text.push_back('-');
  AppendHex(&text, guid.Data2, 4);
  text.push_back('-');
  AppendHex(&text, guid.Data3, 4);
  text.push_back('-');
  // The eight bytes form two groups: the first two give four digits, then a dash, then the other
  // six give twelve.
  for (int i = 0; i < 8; ++i) {
    if (i == 2) text.push_back('-');
    AppendHex(&text, guid.Data4[i], 2);
  }
  text.push_back('}');
  return text;
}

// Accepts 38 characters with both braces or 36 with none, so a single brace is rejected. *out is
// written only after the whole text has parsed.
bool GuidFromString(const std::string& text, GUID* out) {
  if (out == nullptr) return false;
  std::string bare;
  if (text.size() == kBareLength + 2 && text.front() == '{' && text.back() == '}') {
    bare = text.substr(1, kBareLength);
  } else if (text.size() == kBareLength) {
    bare = text;
  } else {
    return false;
  }
  // With the dashes confirmed here, the parser below may step over them unseen: it skips positions
  // 8, 13, 18 and 23 and ends at 36.
  for (const std::size_t dash : kDashPositions) {
    if (bare[dash] != '-') return false;
  }

  std::size_t position = 0;
  std::uint64_t value = 0;
  GUID guid{};
  if (!ReadHex(bare, &position, 8, &value)) return false;
  guid.Data1 = static_cast<std::uint32_t>(value);
  ++position;
  if (!ReadHex(bare, &position, 4, &value)) return false;
  guid.Data2 = static_cast<std::uint16_t>(value);
  ++position;
  if (!ReadHex(bare, &position, 4, &value)) return false;
  guid.Data3 = static_cast<std::uint16_t>(value);
  ++position;
  for (int i = 0; i < 8; ++i) {
    if (i == 2) ++position;  // the last dash
    if (!ReadHex(bare, &position, 2, &value)) return false;
    guid.Data4[i] = static_cast<std::uint8_t>(value);
  }
  *out = guid;
  return true;
}

}  // namespace cvplat
