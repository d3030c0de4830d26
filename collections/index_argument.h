// How a collection index argument is read: a string held by value is a key; anything else is
// converted to a 32-bit number (a 1-based position; 0 after a failed conversion).
#pragma once

#include <platform/variant.h>

#include <optional>
#include <string>

namespace corvane {

struct IndexArgument {
  std::optional<std::u16string> key;  // set for a string index
  LONG position = 0;                  // otherwise the converted number
  bool converted = false;             // false: the conversion failed and position is 0
};

IndexArgument ReadIndex(const VARIANT& index);

// The key a string index names where Item and Remove take the index alone: the string itself.
struct IndexIsKey {
  const std::u16string& operator()(const std::u16string& key) const { return key; }
};

// A number as keys and refusals write it.
inline std::u16string DecimalText(LONG value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

}  // namespace corvane
