// Validating a file against a schema in one pass of the parser's event stream, with no tree and
// no node-by-node reader: the check a save makes of the file it wrote, before the file counts, when
// the check of its bytes as they were written (StreamCheck) could not vouch for them.
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>
#include <platform/xml.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "xml_error_text.h"
#include "xml_input_check.h"
#include "xml_quiet_errors.h"
#include "xml_regular_file.h"

namespace cvplat::xml {
namespace {

// The bytes handed to the parser a piece at a time, as it asks for them.
struct Pieces {
  std::string_view rest;
};

int ReadPiece(void* source, char* buffer, int size) noexcept {
  auto* pieces = static_cast<Pieces*>(source);
  const std::size_t n = std::min(pieces->rest.size(), static_cast<std::size_t>(size));
  std::memcpy(buffer, pieces->rest.data(), n);
  pieces->rest.remove_prefix(n);
  return static_cast<int>(n);
}

struct Verdict {
  xmlSchemaValidCtxt* validator = nullptr;
  std::string parseError;
  std::string validityError;
};

// Called from inside libxml2: nothing may be thrown through them.
void KeepFirstParseError(void* sink, xmlError* error) noexcept {
  try {
    auto* verdict = static_cast<Verdict*>(sink);
    if (verdict->parseError.empty() && error) verdict->parseError = ParseErrorText(error);
  } catch (...) {
  }
}

void KeepFirstValidityError(void* sink, xmlError* error) noexcept {
  try {
    auto* verdict = static_cast<Verdict*>(sink);
    if (verdict->validityError.empty() && error) verdict->validityError = ValidityErrorText(error);
  } catch (...) {
  }
}

// A document type declaration could define entities that expand without bound: the parse stops.
void RefuseDocumentType(void* sink, const xmlChar*, const xmlChar*, const xmlChar*) noexcept {
  auto* verdict = static_cast<Verdict*>(sink);
  xmlParserCtxt* parser = xmlSchemaValidCtxtGetParserCtxt(verdict->validator);
  try {
    verdict->parseError = Located(parser && parser->input ? parser->input->line : 0,
                                  parser && parser->input ? parser->input->col : 0, kDtdRefused);
  } catch (...) {
  }
  if (parser) xmlStopParser(parser);
}

}  // namespace

bool Schema::ValidateFile(const std::string& path, std::string* reason) const {
  Initialize();
  std::string bytes;
  if (!ReadRegularFile(path, &bytes, reason) || !CheckInput(bytes, reason)) return false;
  const QuietErrors quiet;
  Verdict verdict;
  verdict.validator = xmlSchemaNewValidCtxt(Compiled());
  if (!verdict.validator) throw std::bad_alloc();
  xmlSchemaSetValidStructuredErrors(verdict.validator, KeepFirstValidityError, &verdict);
  // The parser's own errors reach the thread's handler, which QuietErrors puts back afterwards.
  xmlSetStructuredErrorFunc(&verdict, KeepFirstParseError);
  xmlSAXHandler events;
  std::memset(&events, 0, sizeof events);
  events.initialized = XML_SAX2_MAGIC;
  events.internalSubset = RefuseDocumentType;
  // Handed over in pieces, so that the parser's buffer stays small; the validation frees it.
  Pieces pieces{bytes};
  xmlParserInputBuffer* input = xmlParserInputBufferCreateIO(ReadPiece, nullptr, &pieces, XML_CHAR_ENCODING_NONE);
  if (!input) {
    xmlSchemaFreeValidCtxt(verdict.validator);
    throw std::bad_alloc();
  }
  const int result = xmlSchemaValidateStream(verdict.validator, input, XML_CHAR_ENCODING_NONE, &events, &verdict);
  xmlSchemaFreeValidCtxt(verdict.validator);
  // As StreamReader words its verdict: a document that is not well-formed is refused for that,
  // wherever a schema error stands; otherwise the first schema error counts.
  if (!verdict.parseError.empty()) {
    *reason = verdict.parseError;
  } else if (!verdict.validityError.empty()) {
    *reason = verdict.validityError;
  } else if (result != 0) {
    *reason = "the document is not valid against the schema";
  } else {
    return true;
  }
  return false;
}

}  // namespace cvplat::xml
