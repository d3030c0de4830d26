/*
 * Walks a document's markup as a state machine that can pause after any byte. Take turns away a
 * piece with a NUL byte, then Run moves from text into a tag, comment, CDATA section or
 * instruction and back. Whatever a cut may split, such as an opener, an end or a quoted value, is
 * remembered in the members, so the pieces must come in document order through one object. True
 * means that the bytes so far raise no objection.
 */
#include "xml_input_scan.h"

#include <platform/xml_limits.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace cvplat::xml {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The bytes that mean something inside a start tag.
constexpr auto kInStartTag = [] {
  std::array<bool, 256> table{};
  table['>'] = table['"'] = table['\''] = table['='] = true;
  return table;
}();

}  // namespace

bool InputScan::Take(std::string_view bytes, bool final) {
  if (std::memchr(bytes.data(), '\0', bytes.size())) return false;
  return Run(bytes, final);
}

bool InputScan::Classify(std::string_view lookahead, bool final, std::size_t* opener) {
  // Nine bytes is the length of "<![CDATA[", the longest opener; judging "<!-" at a cut would take
  // a comment for a declaration. At the end of the document the shorter text is judged as it
  // stands.
  if (lookahead.size() < sizeof opening_ && !final) return false;
  if (StartsWith(lookahead, "<!--")) {
    mode_ = Mode::Comment, *opener = 4;
  } else if (StartsWith(lookahead, "<![CDATA[")) {
    mode_ = Mode::CData, *opener = 9;
  } else if (StartsWith(lookahead, "<?")) {
    mode_ = Mode::Instruction, *opener = 2;
  } else if (StartsWith(lookahead, "<!")) {
    mode_ = Mode::Stopped, *opener = 2;
  } else if (StartsWith(lookahead, "</")) {
    // A stray end tag must not wrap the unsigned depth around, which would refuse the next start
    // tag.
    if (depth_ > 0) --depth_;
    mode_ = Mode::EndTag, *opener = 2;
  } else {
    mode_ = Mode::StartTag, *opener = 1;
    attributes_ = 0;
    quote_ = 0;
    previous_ = '<';
  }
  endMatched_ = 0;
  return true;
}

// The ends sought are "-->", "]]>", "?>" and ">": a byte that breaks a match either starts one
// anew or, as the first byte repeated, keeps all but the last byte matched.
std::size_t InputScan::FindEnd(std::string_view bytes, std::string_view end) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (endMatched_ == 0) {
      const void* first = std::memchr(bytes.data() + i, end[0], bytes.size() - i);
      if (!first) return std::string_view::npos;
      i = static_cast<std::size_t>(static_cast<const char*>(first) - bytes.data());
    }
    const char c = bytes[i++];
    if (c == end[endMatched_]) {
      if (++endMatched_ == end.size()) return i;
    } else if (c == end[0]) {
      endMatched_ = std::min<std::size_t>(endMatched_, end.size() - 1);
      if (end.size() > 1 && end[1] != end[0]) endMatched_ = 1;
    } else {
      endMatched_ = 0;
    }
  }
  return std::string_view::npos;
}

bool InputScan::Run(std::string_view bytes, bool final) {
  std::size_t i = 0;
  // An opening cut short by the end of the document still has to be classified, even when no bytes
  // are left.
  while (i < bytes.size() || (final && mode_ == Mode::Opening)) {
    switch (mode_) {
      case Mode::Text: {
        const void* tag = std::memchr(bytes.data() + i, '<', bytes.size() - i);
        if (!tag) return true;
        i = static_cast<std::size_t>(static_cast<const char*>(tag) - bytes.data());
        // Nearly every tag is told by the byte after '<'; the rest are looked at whole.
        const char next = i + 1 < bytes.size() ? bytes[i + 1] : '!';
        if (next == '/') {
          if (depth_ > 0) --depth_;
          mode_ = Mode::EndTag, endMatched_ = 0, i += 2;
        } else if (next == '?') {
          mode_ = Mode::Instruction, endMatched_ = 0, i += 2;
        } else if (next != '!') {
          mode_ = Mode::StartTag, attributes_ = 0, quote_ = 0, previous_ = '<', i += 1;
        } else {
          // A '<' that ends the piece comes here too, its next byte being unknown. i stays on the
          // '<', so that it is copied into opening_ first.
          mode_ = Mode::Opening;
          openingLength_ = 0;
        }
        break;
      }
      case Mode::Opening: {
        // Bytes held from earlier pieces are not in this one: after "<!-" and then "- x -->", the
        // opener is 4 long and 3 are held, so i moves by 1.
        const std::size_t held = openingLength_;
        const std::size_t copied = std::min(sizeof opening_ - held, bytes.size() - i);
        std::memcpy(opening_ + held, bytes.data() + i, copied);
        openingLength_ += copied;
        std::size_t opener = 0;
        if (!Classify(std::string_view(opening_, openingLength_), final, &opener)) return true;
        if (mode_ == Mode::Stopped) return false;
        if (opener >= held) {
          i += opener - held;
        } else {
          // Bytes of an earlier piece after the opener are scanned in the new mode first.
          char earlier[sizeof opening_];
          // The copy is needed because the nested Run may meet another '<' and overwrite opening_.
          // i stays put, so this piece's bytes are scanned afterwards, in whatever mode the nested
          // call left.
          const std::size_t count = held - opener;
          std::memcpy(earlier, opening_ + opener, count);
          if (!Run(std::string_view(earlier, count), false)) return false;
        }
        break;
      }
      case Mode::Comment:
      case Mode::CData:
      case Mode::Instruction:
      case Mode::EndTag: {
        const std::string_view end = mode_ == Mode::Comment ? "-->"
                                     : mode_ == Mode::CData ? "]]>"
                                     : mode_ == Mode::Instruction ? "?>"
                                                                  : ">";
        const std::size_t past = FindEnd(bytes.substr(i), end);
        if (past == std::string_view::npos) return true;
        i += past;
        mode_ = Mode::Text;
        break;
      }
      case Mode::StartTag: {
        // Attribute values are quoted, so an '=' outside quotes starts one more. Only quotes,
        // '=' and '>' mean anything here; the bytes between are skipped.
        const std::size_t from = i;
        while (i < bytes.size()) {
          if (quote_) {
            const void* close = std::memchr(bytes.data() + i, quote_, bytes.size() - i);
            if (!close) {
              // quote_ stays set, so the next piece goes on inside the value.
              i = bytes.size();
              break;
            }
            i = static_cast<std::size_t>(static_cast<const char*>(close) - bytes.data()) + 1;
            quote_ = 0;
            continue;
          }
          while (i < bytes.size() && !kInStartTag[static_cast<unsigned char>(bytes[i])]) ++i;
          if (i == bytes.size()) break;
          const char c = bytes[i];
          if (c == '>') {
            // With "<a/" and ">" in separate pieces the '/' is found in previous_, and the empty
            // element adds no depth.
            const char before = i > from ? bytes[i - 1] : previous_;
            if (before != '/' && ++depth_ > kMaxElementDepth) return false;
            ++i;
            mode_ = Mode::Text;
            break;
          }
          if (c == '=' && ++attributes_ > kMaxAttributesPerElement) return false;
          if (c == '"' || c == '\'') quote_ = c;
          ++i;
        }
        if (mode_ == Mode::StartTag && i > from) previous_ = bytes[i - 1];
        break;
      }
      case Mode::Stopped:
        return false;
    }
  }
  // An unterminated construct at the end is no objection here either, as in CheckInput.
  return true;
}

}  // namespace cvplat::xml
