#include "xml_piece_builder.h"

#include <platform/xml_limits.h>

#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <new>
#include <string_view>

namespace cvplat::xml {
namespace {

bool Blank(std::string_view text) {
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// A line as libxml2's tree builder records it: lines past 65534 read as 65535 from the node
// itself; a text node keeps the whole number aside.
unsigned short LineOf(const xmlParserCtxt* parser) {
  const int line = parser->input ? parser->input->line : 0;
  return static_cast<unsigned short>(line < USHRT_MAX ? line : USHRT_MAX);
}

}  // namespace

void* PieceMemory::Allocate(std::size_t bytes) {
  bytes = (bytes + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < bytes) {
    if (bytes <= kBlockBytes && !spare_.empty()) {
      blocks_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    } else {
      Block block;
      block.size = bytes <= kBlockBytes ? kBlockBytes : bytes;
      block.bytes.reset(new char[block.size]);
      blocks_.push_back(std::move(block));
    }
  }
  Block& block = blocks_.back();
  void* at = block.bytes.get() + block.used;
  block.used += bytes;
  return at;
}

void PieceMemory::Release(const void* kept) {
  while (!blocks_.empty() && blocks_.front().get() != kept) {
    Block block = std::move(blocks_.front());
    blocks_.pop_front();
    block.used = 0;
    if (block.size == kBlockBytes && spare_.size() < kSpareBlocks) spare_.push_back(std::move(block));  // reserved
  }
}

PieceBuilder::PieceBuilder(StreamReader::Opens opens) : opens_(std::move(opens)) {
  // Enough for the pieces of a few chunks, so that a handler seldom has to grow them.
  finished_.reserve(1024);
  open_.reserve(64);
  lines_.reserve(kMaxElementDepth + 1);
}

void PieceBuilder::Ended() {
  if (!ended_) return;
  ended_ = false;
  lines_.pop_back();
}

void PieceBuilder::Install(xmlSAXHandler* sax) {
  sax->startElementNs = StartElement;
  sax->endElementNs = EndElement;
  sax->characters = Characters;
  sax->ignorableWhitespace = Characters;
  sax->cdataBlock = Characters;  // CDATA reads as text
  // Comments, instructions and references are nothing to a walk.
  sax->comment = nullptr;
  sax->processingInstruction = nullptr;
  sax->reference = nullptr;
}

void PieceBuilder::Recycle() {
  finished_.clear();
  memory_.Release(open_.empty() ? nullptr : pieceStart_);
}

void PieceBuilder::Discard() {
  discard_ = true;
  open_.clear();
  text_.clear();
  finished_.clear();
  memory_.Release(nullptr);
}

PieceBuilder& PieceBuilder::Of(void* parser) {
  return *static_cast<PieceBuilder*>(static_cast<xmlParserCtxt*>(parser)->_private);
}

// The parser is not stopped from inside a handler: the schema's handler still reads the text it
// was handed, which stopping frees. The rest of the chunk is parsed with nothing built, and the
// reader gives up when the parser returns.
void PieceBuilder::Stop() {
  outOfMemory_ = true;
  discard_ = true;
}

char* PieceBuilder::Copy(std::string_view text) {
  auto* copy = static_cast<char*>(memory_.Allocate(text.size() + 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

void PieceBuilder::Append(xmlNode* parent, xmlNode* child) {
  child->parent = parent;
  if (!parent->children) {
    parent->children = child;
  } else {
    parent->last->next = child;
    child->prev = parent->last;
  }
  parent->last = child;
}

xmlNode* PieceBuilder::NewText(xmlParserCtxt* parser, std::string_view text) {
  auto* node = static_cast<xmlNode*>(memory_.Allocate(sizeof(xmlNode)));
  std::memset(node, 0, sizeof *node);
  node->type = XML_TEXT_NODE;
  node->name = xmlStringText;
  node->content = reinterpret_cast<xmlChar*>(Copy(text));
  node->line = LineOf(parser);
  if (node->line == USHRT_MAX && parser->input) node->psvi = reinterpret_cast<void*>(static_cast<std::ptrdiff_t>(parser->input->line));
  return node;
}

// The attributes come as the parser hands them to a tree builder: five pointers each (name,
// prefix, namespace, value, end of value), with an '&' of the value written "&#38;".
xmlNode* PieceBuilder::NewElement(xmlParserCtxt* parser, const xmlChar* localname, int attributes,
                                  const xmlChar** values) {
  auto* node = static_cast<xmlNode*>(memory_.Allocate(sizeof(xmlNode)));
  std::memset(node, 0, sizeof *node);
  node->type = XML_ELEMENT_NODE;
  node->name = localname;
  node->line = LineOf(parser);
  xmlAttr* last = nullptr;
  for (int i = 0; i < attributes; ++i) {
    const xmlChar* const* at = values + 5 * i;
    auto* attribute = static_cast<xmlAttr*>(memory_.Allocate(sizeof(xmlAttr)));
    std::memset(attribute, 0, sizeof *attribute);
    attribute->type = XML_ATTRIBUTE_NODE;
    attribute->name = at[0];
    attribute->parent = node;
    std::string_view value(reinterpret_cast<const char*>(at[3]), static_cast<std::size_t>(at[4] - at[3]));
    if (!value.empty()) {
      std::string decoded;
      if (value.find('&') != std::string_view::npos) {
        for (std::size_t k = 0; k < value.size(); ++k) {
          if (value.compare(k, 5, "&#38;") == 0) {
            decoded += '&';
            k += 4;
          } else {
            decoded += value[k];
          }
        }
        value = decoded;
      }
      xmlNode* text = NewText(parser, value);
      text->parent = reinterpret_cast<xmlNode*>(attribute);
      attribute->children = attribute->last = text;
    }
    if (last) {
      last->next = attribute;
      attribute->prev = last;
    } else {
      node->properties = attribute;
    }
    last = attribute;
  }
  return node;
}

void PieceBuilder::Start(xmlParserCtxt* parser, const xmlChar* localname, int attributes, const xmlChar** values) {
  Ended();
  lines_.push_back(parser->input ? parser->input->line : 0);
  const int depth = depth_++;
  if (depth == opened_) {
    const bool opens = depth == 0 || (opens_ && opens_(depth, reinterpret_cast<const char*>(localname)));
    if (opens) ++opened_;
    if (discard_) return;
    xmlNode* node = NewElement(parser, localname, attributes, values);
    if (opens) {
      finished_.push_back(StreamReader::Piece{node, depth, true});
    } else {
      pieceStart_ = memory_.Mark();
      open_.push_back(Open{node, false});
      text_.clear();
    }
    return;
  }
  if (discard_ || open_.empty()) return;
  Open& parent = open_.back();
  if (!text_.empty() && !Blank(text_)) Append(parent.node, NewText(parser, text_));
  text_.clear();
  parent.elementChild = true;
  xmlNode* node = NewElement(parser, localname, attributes, values);
  Append(parent.node, node);
  open_.push_back(Open{node, false});
}

void PieceBuilder::End(xmlParserCtxt* parser) {
  Ended();
  ended_ = !lines_.empty();
  const int depth = --depth_;
  if (depth < opened_) {
    --opened_;
    return;
  }
  if (discard_ || open_.empty()) return;
  const Open ended = open_.back();
  // Text before the end is the element's own, unless it is only the indentation after a child.
  if (!text_.empty() && (!ended.elementChild || !Blank(text_))) Append(ended.node, NewText(parser, text_));
  text_.clear();
  open_.pop_back();
  if (open_.empty()) finished_.push_back(StreamReader::Piece{ended.node, depth, false});
}

// The handlers are called from inside libxml2: nothing may be thrown through them. When memory
// runs out the parse stops.
void PieceBuilder::StartElement(void* context, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
                                const xmlChar**, int attributes, int, const xmlChar** attributeValues) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  PieceBuilder& self = Of(parser);
  try {
    self.Start(parser, localname, attributes, attributeValues);
  } catch (...) {
    self.Stop();
  }
}

void PieceBuilder::EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  PieceBuilder& self = Of(parser);
  try {
    self.End(parser);
  } catch (...) {
    self.Stop();
  }
}

void PieceBuilder::Characters(void* context, const xmlChar* text, int length) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  PieceBuilder& self = Of(parser);
  self.Ended();
  if (self.discard_ || self.open_.empty() || self.depth_ <= self.opened_) return;
  try {
    self.text_.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
  } catch (...) {
    self.Stop();
  }
}

}  // namespace cvplat::xml
