/*
 * Turns object model names into camelCase keys, and messages of several lines into one line.
 * JsonKey decides each capital from its neighbours in the name, not from the key built so far;
 * OneLine works independently of it.
 */
#include "tools/corvane/json_key.h"

#include <cctype>

namespace corvane_cli {
namespace {

// The cast matters: the cctype functions are undefined for negative values, which a plain char can
// hold for bytes from 0x80.
bool Upper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool Lower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
char ToLower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::string JsonKey(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (!Upper(c)) {
      key.push_back(c);
      continue;
    }
    const bool wordStart = i == 0 || !Upper(name[i - 1]);
    // "APIs" is a plural, not "AP" and "Is".
    const bool plural = i + 1 < name.size() && name[i + 1] == 's' && (i + 2 == name.size() || !Lower(name[i + 2]));
    const bool endsAcronym =
        i > 0 && Upper(name[i - 1]) && i + 1 < name.size() && Lower(name[i + 1]) && !plural;
    const bool leadingWord = [&] {
      for (size_t j = 0; j < i; ++j)
        if (!Upper(name[j])) return false;
      return true;
    }();
    if (leadingWord && !endsAcronym) {
      key.push_back(ToLower(c));  // the first word, wholly in lower case
    } else if (wordStart || endsAcronym) {
      key.push_back(c);
    } else {
      key.push_back(ToLower(c));  // the rest of an acronym ("ProgID" -> "progId")
    }
  }
  return key;
}

std::string OneLine(std::string_view message) {
  std::string text;
  size_t start = 0;
  while (start <= message.size()) {
    size_t end = message.find('\n', start);
    if (end == std::string_view::npos) end = message.size();
    std::string_view line = message.substr(start, end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    if (!line.empty()) {
      // Looks at the text so far, so blank lines are skipped without a separator: "F:", "" and
      // "gone" give "F: gone".
      if (!text.empty()) text.append(text.back() == ':' ? " " : ": ");
      text.append(line);
    }
    start = end + 1;
  }
  return text;
}

}  // namespace corvane_cli
