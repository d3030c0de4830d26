// The SAX handlers that build a streamed document's pieces: libxml2's own tree builder for the
// nodes inside a piece, nothing at all for what an opened element holds besides its child
// elements, and no text node for the indentation between elements.
#pragma once

#include <libxml/parser.h>
#include <platform/xml.h>

#include <cstddef>
#include <vector>

namespace cvplat::xml {

class PieceBuilder {
 public:
  explicit PieceBuilder(StreamReader::Opens opens);
  ~PieceBuilder();
  PieceBuilder(const PieceBuilder&) = delete;
  PieceBuilder& operator=(const PieceBuilder&) = delete;

  // The handlers, for a parser whose userData is itself and whose _private is this builder.
  static void Install(xmlSAXHandler* sax);

  // Pieces finished and not yet taken, in document order; the caller takes (and frees) them.
  std::vector<StreamReader::Piece>& Finished() { return finished_; }
  // From now on finished pieces are freed at once: only the verdict is wanted.
  void Discard();
  // Memory ran out in a handler (the parser was stopped).
  bool OutOfMemory() const { return outOfMemory_; }

 private:
  static PieceBuilder& Of(void* parser);
  static void StartElement(void* parser, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                           int namespaces, const xmlChar** namespaceValues, int attributes, int defaulted,
                           const xmlChar** attributeValues);
  static void EndElement(void* parser, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri);
  static void Characters(void* parser, const xmlChar* text, int length);
  static void Comment(void* parser, const xmlChar* value);
  static void Instruction(void* parser, const xmlChar* target, const xmlChar* data);
  static void Reference(void* parser, const xmlChar* name);

  // Nothing is built for what an opened element holds besides its child elements (nor outside
  // the root).
  bool InOpened() const { return depth_ <= opened_; }
  void Keep(xmlParserCtxt* parser, xmlNode* node, bool opened);
  void FlushBlanks(xmlParserCtxt* parser);
  void Stop(xmlParserCtxt* parser);

  StreamReader::Opens opens_;
  std::vector<StreamReader::Piece> finished_;
  int depth_ = 0;   // elements open now
  int opened_ = 0;  // of them, the opened ones (always the outermost)
  bool discard_ = false;
  bool outOfMemory_ = false;
  // Whitespace-only text not built yet: it is indentation if a child element follows, and the
  // element's text if its end does. Longer runs are built at once.
  char blanks_[256];
  std::size_t blankLength_ = 0;
};

}  // namespace cvplat::xml
