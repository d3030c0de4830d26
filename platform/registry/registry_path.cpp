/*
 * Turns backslash-separated text into lists of key names and back, and compares names without
 * regard to ASCII case. AppendRelativePath splits the text and passes each segment through
 * IsValidKeyName, which relies on the UTF-8 check. MapTo32BitView then works on the split path, so
 * it compares whole names and never parts of them. The functions share no state.
 */
#include "registry_path.h"

#include <cstddef>

namespace cvplat::registry_detail {

namespace {
// Bytes from 0x80 up pass through unchanged, so folding keeps the length and cannot break a UTF-8
// sequence.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only the second byte's range depends on the lead. E0 80 80 would spell U+0000 in three bytes;
  // with low raised to A0, its second byte 80 is refused.
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = LowerAscii(c);
  return folded;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool IsValidKeyName(std::string_view name) {
  if (name.empty() || name.size() > 255 || !IsValidUtf8(name)) return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') return false;
  }
  return true;
}

bool AppendRelativePath(KeyPath& base, std::string_view relative) {
  if (relative.empty()) return true;
  // Segments gather here first, so a bad one late in the path leaves `base` untouched.
  KeyPath added;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = relative.find('\\', start);
    const std::string_view segment = relative.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!IsValidKeyName(segment)) return false;
    added.emplace_back(segment);
    if (end == std::string_view::npos) break;
    // After a trailing backslash this equals the size: "A\" gives start 2, an empty segment, and
    // so a refusal.
    start = end + 1;
  }
  base.insert(base.end(), added.begin(), added.end());
  return true;
}

std::string JoinPath(const KeyPath& path) {
  std::string joined;
  for (const std::string& segment : path) {
    if (!joined.empty()) joined += '\\';
    joined += segment;
  }
  return joined;
}

// A valid name holds no backslash, so two different lists of valid names give the same key only
// when they differ in letter case alone.
std::string FoldedKey(const KeyPath& path) {
  return FoldCase(JoinPath(path));
}

// The branch key itself is mapped too: HKEY_LOCAL_MACHINE\SOFTWARE has two names, so insertAt is 2
// and WOW6432Node goes at the end.
KeyPath MapTo32BitView(const KeyPath& native) {
  if (native.size() < 2 || !EqualsNoCase(native[0], kLocalMachine) ||
      !EqualsNoCase(native[1], kSoftware)) {
    return native;
  }
  // A path that names a WOW6432Node anywhere is in the 32-bit branch already (or deliberately
  // below one): another would nest WOW6432Node inside WOW6432Node.
  for (std::size_t i = 2; i < native.size(); ++i) {
    if (EqualsNoCase(native[i], kWow64Node)) return native;
  }
  // Classes has its own 32-bit branch below it; everything else in SOFTWARE shares one.
  const std::size_t insertAt = (native.size() >= 3 && EqualsNoCase(native[2], kClasses)) ? 3 : 2;
  KeyPath mapped = native;
  mapped.insert(mapped.begin() + static_cast<std::ptrdiff_t>(insertAt), std::string(kWow64Node));
  return mapped;
}

}  // namespace cvplat::registry_detail
