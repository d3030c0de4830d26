/*
 * Writes names for output of one name a line, quoting those that would be ambiguous when printed
 * bare. NeedsQuoting and ListedName both rely on ControlAt, so a control character that triggers
 * quoting is also escaped.
 */
#include "tools/corvane/listed_name.h"

#include <cstdio>

namespace corvane_cli {
namespace {

// The control character starting at text[i] and how many bytes it takes in UTF-8; 0 for none.
// C1 controls (U+0080-U+009F) are two bytes, C2 80 to C2 9F.
size_t ControlAt(std::string_view text, size_t i, unsigned* code) {
  // As a signed char, bytes from 0x80 would be negative and pass the < 0x20 test.
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x20 || byte == 0x7F) {
    *code = byte;
    return 1;
  }
  // A byte 80 to 9F counts only after C2: in É (C3 89) it is part of a letter. A C2 that ends the
  // text is no control character.
  if (byte == 0xC2 && i + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (next >= 0x80 && next <= 0x9F) {
      *code = next;
      return 2;
    }
  }
  return 0;
}

}  // namespace

bool HoldsControlCharacter(std::string_view text) {
  unsigned code = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (ControlAt(text, i, &code) > 0) return true;
  return false;
}

namespace {

bool NeedsQuoting(std::string_view name) {
  // empty() comes first, since front() and back() need a character.
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return true;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned code = 0;
    if (name[i] == '"' || name[i] == '\'' || ControlAt(name, i, &code) > 0) return true;
  }
  return false;
}

}  // namespace

std::string ListedName(std::string_view name) {
  if (!NeedsQuoting(name)) return std::string(name);
  std::string text(1, '"');
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned code = 0;
    const size_t control = ControlAt(name, i, &code);
    if (control == 0) {
      if (name[i] == '"' || name[i] == '\\') text.push_back('\\');
      text.push_back(name[i]);
      continue;
    }
    // The loop's own ++i steps over the last byte.
    i += control - 1;
    switch (code) {
      case '\b': text.append("\\b"); break;
      case '\f': text.append("\\f"); break;
      case '\n': text.append("\\n"); break;
      case '\r': text.append("\\r"); break;
      case '\t': text.append("\\t"); break;
      default: {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
        text.append(escaped);
      }
    }
  }
  return text.append(1, '"');
}

}  // namespace corvane_cli
