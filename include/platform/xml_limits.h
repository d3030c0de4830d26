// What a document may hold to be read at all. The reader refuses anything beyond these limits and
// the store's writer refuses to save anything beyond them, so every file a save produces can be
// read back. Each limit bounds the time and memory one input can cost.
#pragma once

#include <cstddef>

namespace cvplat::xml {

// Element nesting, the root element being level 1. This is the parser's own limit, which it does
// not let a caller raise without also lifting its limits on text and names (or, on older
// releases, only through a setting shared by every user of the parser in the process).
inline constexpr std::size_t kMaxElementDepth = 256;

// Attributes (namespace declarations included) on one element. A store file needs two at most.
inline constexpr std::size_t kMaxAttributesPerElement = 8;

// Bytes of UTF-8 in one text value, after entities and character references are replaced. This
// too is the parser's own limit.
inline constexpr std::size_t kMaxTextBytes = 10'000'000;

// Bytes in one file: room for stores of a few million objects (about 310 bytes an object).
inline constexpr std::size_t kMaxDocumentBytes = std::size_t{1} << 30;

}  // namespace cvplat::xml
