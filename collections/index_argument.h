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

}  // namespace corvane
