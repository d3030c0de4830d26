#include "xml_piece_builder.h"

#include <libxml/SAX2.h>
#include <libxml/tree.h>

#include <cstring>
#include <new>
#include <string_view>

namespace cvplat::xml {
namespace {

bool Blank(const xmlChar* text, int length) {
  for (int i = 0; i < length; ++i) {
    const xmlChar c = text[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

}  // namespace

PieceBuilder::PieceBuilder(StreamReader::Opens opens) : opens_(std::move(opens)) {
  // Enough for the pieces of a few chunks, so that a handler seldom has to grow it.
  finished_.reserve(1024);
}

PieceBuilder::~PieceBuilder() {
  for (const StreamReader::Piece& piece : finished_) xmlFreeNode(piece.node);
}

void PieceBuilder::Install(xmlSAXHandler* sax) {
  sax->startElementNs = StartElement;
  sax->endElementNs = EndElement;
  sax->characters = Characters;
  sax->ignorableWhitespace = Characters;
  sax->cdataBlock = Characters;  // CDATA reads as text
  sax->comment = Comment;
  sax->processingInstruction = Instruction;
  sax->reference = Reference;
}

void PieceBuilder::Discard() {
  discard_ = true;
  for (const StreamReader::Piece& piece : finished_) xmlFreeNode(piece.node);
  finished_.clear();
}

PieceBuilder& PieceBuilder::Of(void* parser) {
  return *static_cast<PieceBuilder*>(static_cast<xmlParserCtxt*>(parser)->_private);
}

// Called from inside libxml2: nothing may be thrown through it. The node goes when it cannot be
// kept, and the parse stops.
void PieceBuilder::Keep(xmlParserCtxt* parser, xmlNode* node, bool opened) {
  if (discard_) {
    xmlFreeNode(node);
    return;
  }
  try {
    finished_.push_back(StreamReader::Piece{node, depth_, opened});
  } catch (...) {
    xmlFreeNode(node);
    Stop(parser);
  }
}

void PieceBuilder::Stop(xmlParserCtxt* parser) {
  outOfMemory_ = true;
  xmlStopParser(parser);
}

void PieceBuilder::FlushBlanks(xmlParserCtxt* parser) {
  if (blankLength_ == 0) return;
  const std::size_t length = blankLength_;
  blankLength_ = 0;
  xmlSAX2Characters(parser, reinterpret_cast<const xmlChar*>(blanks_), static_cast<int>(length));
}

void PieceBuilder::StartElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                                int namespaces, const xmlChar** namespaceValues, int attributes, int defaulted,
                                const xmlChar** attributeValues) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  PieceBuilder& self = Of(parser);
  self.blankLength_ = 0;  // blanks before a child element are indentation
  bool opens = self.depth_ == 0;
  if (!opens && self.depth_ == self.opened_ && self.opens_) {
    try {
      opens = self.opens_(self.depth_, reinterpret_cast<const char*>(localname));
    } catch (...) {
      self.Stop(parser);
      return;
    }
  }
  const xmlNode* parent = parser->node;
  xmlSAX2StartElementNs(parser, localname, prefix, uri, namespaces, namespaceValues, attributes, defaulted,
                        attributeValues);
  if (parser->node == parent || !parser->node) return;  // the parser ran out of memory and stopped
  if (opens) {
    if (!self.discard_) {
      // Its attributes only: the children built later come as pieces of their own.
      xmlNode* copy = xmlDocCopyNode(parser->node, parser->myDoc, 2);
      if (!copy) return self.Stop(parser);
      self.Keep(parser, copy, true);
    }
    ++self.opened_;
  }
  ++self.depth_;
}

void PieceBuilder::EndElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  PieceBuilder& self = Of(parser);
  xmlNode* node = parser->node;
  // Blanks before the end are the element's own text, unless they follow a child element.
  if (node && node->last && node->last->type == XML_ELEMENT_NODE) self.blankLength_ = 0;
  self.FlushBlanks(parser);
  xmlSAX2EndElementNs(parser, localname, prefix, uri);
  --self.depth_;
  if (self.depth_ < self.opened_) {
    --self.opened_;
  } else if (self.depth_ == self.opened_ && node) {
    // A child of an opened element, whole: it leaves the document's tree, which so holds no more
    // than the opened elements and the piece being built.
    xmlUnlinkNode(node);
    self.Keep(parser, node, false);
  }
}

void PieceBuilder::Characters(void* context, const xmlChar* text, int length) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  PieceBuilder& self = Of(parser);
  if (self.InOpened()) return;
  if (Blank(text, length)) {
    if (self.blankLength_ + static_cast<std::size_t>(length) <= sizeof self.blanks_) {
      std::memcpy(self.blanks_ + self.blankLength_, text, static_cast<std::size_t>(length));
      self.blankLength_ += static_cast<std::size_t>(length);
      return;
    }
  }
  self.FlushBlanks(parser);
  xmlSAX2Characters(parser, text, length);
}

void PieceBuilder::Comment(void* context, const xmlChar* value) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  PieceBuilder& self = Of(parser);
  if (self.InOpened()) return;
  self.FlushBlanks(parser);
  xmlSAX2Comment(parser, value);
}

void PieceBuilder::Instruction(void* context, const xmlChar* target, const xmlChar* data) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  PieceBuilder& self = Of(parser);
  if (self.InOpened()) return;
  self.FlushBlanks(parser);
  xmlSAX2ProcessingInstruction(parser, target, data);
}

void PieceBuilder::Reference(void* context, const xmlChar* name) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  PieceBuilder& self = Of(parser);
  if (self.InOpened()) return;
  self.FlushBlanks(parser);
  xmlSAX2Reference(parser, name);
}

}  // namespace cvplat::xml
