#include <platform/xml.h>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <string>

namespace cvplat::xml {
namespace {

// Nothing is fetched, entities are left as they are, CDATA reads as text, blanks are kept.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_BIG_LINES;

constexpr const char* kDtdRefused = "a document type declaration is not accepted in a store file";

// What went wrong first: later errors are often only consequences of the first.
struct FirstError {
  std::string reason;
};

std::string Located(int line, int column, const std::string& message) {
  if (line <= 0) return message;
  std::string text = "line " + std::to_string(line);
  if (column > 0) text += ", column " + std::to_string(column);
  return text + ": " + message;
}

// One line of text: libxml2 messages may end in, or contain, line breaks.
std::string OneLine(const char* message) {
  std::string text = message ? message : "the document is not well-formed";
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Keeps the first error and prints nothing.
void KeepFirstError(void* context, xmlError* error) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  auto* first = static_cast<FirstError*>(parser->_private);
  if (first && first->reason.empty() && error) first->reason = Located(error->line, error->int2, OneLine(error->message));
}

// A document type declaration can define entities that expand without bound; the parse stops
// the moment one is seen.
void RefuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  auto* first = static_cast<FirstError*>(parser->_private);
  first->reason = Located(parser->input ? parser->input->line : 0, parser->input ? parser->input->col : 0, kDtdRefused);
  xmlStopParser(parser);
}

template <class Read>
Document ParseWith(Read read, std::string* reason) {
  Initialize();
  xmlParserCtxt* parser = xmlNewParserCtxt();
  if (!parser) {
    *reason = "out of memory";
    return Document(nullptr);
  }
  FirstError first;
  parser->_private = &first;
  parser->sax->internalSubset = RefuseDocumentType;
  parser->sax->externalSubset = nullptr;
  parser->sax->serror = KeepFirstError;
  xmlDoc* doc = read(parser);
  if (!doc || !parser->wellFormed || !first.reason.empty()) {
    *reason = first.reason.empty() ? std::string("the document could not be read") : first.reason;
    if (doc) xmlFreeDoc(doc);
    doc = nullptr;
  }
  xmlFreeParserCtxt(parser);
  return Document(doc);
}

}  // namespace

Document Load(const std::string& path, std::string* reason) {
  return ParseWith([&](xmlParserCtxt* parser) { return xmlCtxtReadFile(parser, path.c_str(), nullptr, kParseOptions); },
                   reason);
}

Document Parse(std::string_view text, std::string* reason) {
  return ParseWith(
      [&](xmlParserCtxt* parser) {
        return xmlCtxtReadMemory(parser, text.data() ? text.data() : "", static_cast<int>(text.size()), nullptr,
                                 nullptr, kParseOptions);
      },
      reason);
}

}  // namespace cvplat::xml
