// The SAX handlers that build a streamed document's pieces. A piece is made of libxml2's own node
// structures, so whatever walks a tree walks a piece, but they are laid out by this builder in
// blocks of its own that are used again once the pieces in them were walked: no allocation per
// node, and nothing for what the walk never looks at (comments, instructions, the indentation
// between elements, whatever an opened element holds besides its child elements).
#pragma once

#include <libxml/parser.h>
#include <platform/xml.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace cvplat::xml {

// Memory for the nodes of pieces, handed out in the order the pieces are built and taken back
// from the oldest on.
class PieceMemory {
 public:
  PieceMemory() { spare_.reserve(kSpareBlocks); }
  PieceMemory(const PieceMemory&) = delete;
  PieceMemory& operator=(const PieceMemory&) = delete;

  void* Allocate(std::size_t bytes);  // throws std::bad_alloc
  // Where the next allocation goes: memory from Mark() on stays when Release is given it.
  const void* Mark() const { return blocks_.empty() ? nullptr : blocks_.back().get(); }
  // Takes back everything allocated before `kept` (a Mark of a block still in use), or
  // everything when kept is null.
  void Release(const void* kept);

 private:
  static constexpr std::size_t kBlockBytes = 64 * 1024;
  static constexpr std::size_t kSpareBlocks = 64;
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t used = 0;
    const void* get() const { return bytes.get(); }
  };
  std::deque<Block> blocks_;
  std::vector<Block> spare_;
};

class PieceBuilder {
 public:
  explicit PieceBuilder(StreamReader::Opens opens);
  PieceBuilder(const PieceBuilder&) = delete;
  PieceBuilder& operator=(const PieceBuilder&) = delete;

  // The handlers, for a parser whose userData is itself and whose _private is this builder.
  static void Install(xmlSAXHandler* sax);

  // Pieces finished and not yet taken, in document order.
  std::vector<StreamReader::Piece>& Finished() { return finished_; }
  // Every finished piece was walked: their memory is used again.
  void Recycle();
  // From now on nothing is built: only the verdict is wanted.
  void Discard();
  // Memory ran out in a handler: nothing more is built, and the read is to give up.
  bool OutOfMemory() const { return outOfMemory_; }
  // The line of the element the schema's handlers are at (they run after these handlers): where
  // its start tag ends, as a tree records it, so that a schema error is told at the line a
  // validation of the tree tells it. 0 outside the root.
  long ValidatedLine() const { return lines_.empty() ? 0 : lines_.back(); }

 private:
  static PieceBuilder& Of(void* parser);
  static void StartElement(void* parser, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                           int namespaces, const xmlChar** namespaceValues, int attributes, int defaulted,
                           const xmlChar** attributeValues);
  static void EndElement(void* parser, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri);
  static void Characters(void* parser, const xmlChar* text, int length);

  void Start(xmlParserCtxt* parser, const xmlChar* localname, int attributes, const xmlChar** values);
  void Ended();
  void End(xmlParserCtxt* parser);
  void Stop();
  xmlNode* NewElement(xmlParserCtxt* parser, const xmlChar* localname, int attributes, const xmlChar** values);
  xmlNode* NewText(xmlParserCtxt* parser, std::string_view text);
  char* Copy(std::string_view text);
  static void Append(xmlNode* parent, xmlNode* child);

  struct Open {
    xmlNode* node;
    bool elementChild;
  };

  StreamReader::Opens opens_;
  std::vector<StreamReader::Piece> finished_;
  PieceMemory memory_;
  const void* pieceStart_ = nullptr;  // the memory of the piece being built starts here
  std::vector<Open> open_;            // the elements of the piece being built that are open now
  std::string text_;                  // text of the innermost of them, not built yet
  std::vector<long> lines_;           // of the elements open now; the last one ended stays till the next event
  bool ended_ = false;                // the last line is that of an element that ended
  int depth_ = 0;                     // elements open now
  int opened_ = 0;                    // of them, the opened ones (always the outermost)
  bool discard_ = false;
  bool outOfMemory_ = false;
};

}  // namespace cvplat::xml
