// Names the tool would refuse, put into a store file by hand as a store written elsewhere may
// hold them.
#pragma once

#include <string>

namespace cli_testing {

// The name as element text of a store file, control characters as character references (a
// literal carriage return would read back as a line feed).
inline std::string StoredText(const std::string& name) {
  std::string text;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      text += "&#" + std::to_string(static_cast<unsigned char>(name[++i])) + ";";
    } else if (byte < 0x20 || byte == 0x7F) {
      text += "&#" + std::to_string(byte) + ";";
    } else {
      text.push_back(name[i]);
    }
  }
  return text;
}

// The store file's text with the first <Name>from</Name> holding to instead.
inline std::string Renamed(std::string store, const std::string& from, const std::string& to) {
  const std::string element = "<Name>" + from + "</Name>";
  const size_t at = store.find(element);
  if (at == std::string::npos) return store;
  return store.replace(at, element.size(), "<Name>" + StoredText(to) + "</Name>");
}

}  // namespace cli_testing
