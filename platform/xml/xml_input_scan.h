// CheckInput's pass made piece by piece, for a document read as a stream: it follows the same
// rules over the bytes as they come, so that the file need not be read whole before it is parsed.
#pragma once

#include <cstddef>
#include <string_view>

namespace cvplat::xml {

class InputScan {
 public:
  // Takes the next bytes (the last call has final set, with the last bytes or none). False when
  // CheckInput could refuse the whole text, or the text holds something on which CheckInput stops
  // looking (a "<!" that opens neither a comment nor CDATA): the caller then asks CheckInput itself,
  // over the whole text, and needs no more from this scan.
  bool Take(std::string_view bytes, bool final);

 private:
  enum class Mode { Text, Opening, Comment, CData, Instruction, EndTag, StartTag, Stopped };
  // Scans bytes in the present mode; false as Take.
  bool Run(std::string_view bytes, bool final);
  // What the bytes after '<' open, from the first (up to) nine; false when more are needed.
  bool Classify(std::string_view lookahead, bool final, std::size_t* opener);
  // Searches for the end of a comment, CDATA section, instruction or end tag across pieces.
  std::size_t FindEnd(std::string_view bytes, std::string_view end);

  Mode mode_ = Mode::Text;
  char opening_[9] = {};  // the bytes of an opening read so far, '<' first
  std::size_t openingLength_ = 0;
  std::size_t endMatched_ = 0;  // bytes of the end sought that the last piece ended with
  std::size_t depth_ = 0;
  std::size_t attributes_ = 0;
  char quote_ = 0;
  char previous_ = 0;  // the byte before the present one, across pieces
};

}  // namespace cvplat::xml
