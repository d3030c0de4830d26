// A pass over a document's bytes before the parser sees them, refusing what would cost the parser
// or the schema check more than linear time or what no store file holds.
#pragma once

#include <string>
#include <string_view>

namespace cvplat::xml {

// True when text may go to the parser; otherwise reason says why, with line and column.
bool CheckInput(std::string_view text, std::string* reason);

// "line L, column C: message", columns counted in bytes from 1.
std::string LocatedAt(std::string_view text, std::size_t offset, const std::string& message);

}  // namespace cvplat::xml
