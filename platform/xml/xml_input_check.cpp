// The parser compares every attribute of an element with every other one, and the schema check
// does so again, so one element with many attributes costs quadratic time; a NUL byte ends the
// parser's view of the text early, so whatever follows it would go unread. Both are refused here,
// in one linear pass, together with nesting deeper than a document may go.
#include "xml_input_check.h"

#include <platform/xml_limits.h>

#include <algorithm>
#include <cstring>

namespace cvplat::xml {
namespace {

bool StartsWithAt(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

// The offset just past the first end after at, or npos when there is none.
std::size_t PastEnd(std::string_view text, std::size_t at, std::string_view end) {
  const std::size_t found = text.find(end, at);
  return found == std::string_view::npos ? found : found + end.size();
}

}  // namespace

std::string LocatedAt(std::string_view text, std::size_t offset, const std::string& message) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t lineStart = before.rfind('\n');
  const std::size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

bool CheckInput(std::string_view text, std::string* reason) {
  if (text.empty()) return true;  // the parser says what an empty document lacks
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    *reason = LocatedAt(text, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()),
                        "the file holds a NUL byte, so it is not a store file");
    return false;
  }
  std::size_t depth = 0;
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const std::size_t tag = at;
    if (StartsWithAt(text, at, "<!--")) {
      at = PastEnd(text, at + 4, "-->");
    } else if (StartsWithAt(text, at, "<![CDATA[")) {
      at = PastEnd(text, at + 9, "]]>");
    } else if (StartsWithAt(text, at, "<?")) {
      at = PastEnd(text, at + 2, "?>");
    } else if (StartsWithAt(text, at, "<!")) {
      return true;  // a document type declaration, which the parser refuses with its own reason
    } else if (StartsWithAt(text, at, "</")) {
      if (depth > 0) --depth;
      at = PastEnd(text, at + 2, ">");
    } else {
      // A start tag: attribute values are quoted, so an '=' outside quotes starts one more.
      std::size_t attributes = 0;
      char quote = 0;
      ++at;
      while (at < text.size() && (quote || text[at] != '>')) {
        const char c = text[at];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=' && ++attributes > kMaxAttributesPerElement) {
          *reason = LocatedAt(text, tag, "an element carries more than " + std::to_string(kMaxAttributesPerElement) +
                                             " attributes; an element of a store file carries at most " +
                                             std::to_string(kMaxAttributesPerElement));
          return false;
        }
        ++at;
      }
      if (at >= text.size()) return true;  // unterminated: the parser says so
      if (text[at - 1] != '/' && ++depth > kMaxElementDepth) {
        *reason = LocatedAt(text, tag, "the elements nest deeper than " + std::to_string(kMaxElementDepth) +
                                           " levels (depth " + std::to_string(depth) +
                                           "); a store file holds at most " + std::to_string(kMaxElementDepth));
        return false;
      }
      ++at;
    }
    if (at == std::string_view::npos) return true;  // unterminated: the parser says so
  }
  return true;
}

}  // namespace cvplat::xml
