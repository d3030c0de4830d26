// Checking a document as it is written: CheckInput's rules piece by piece and libxml2's push
// parser with the schema plugged in and no handlers of its own, as StreamReader parses a file,
// so that a writer knows its file will be read without reading it back.
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <platform/xml.h>
#include <platform/xml_limits.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "xml_input_scan.h"
#include "xml_quiet_errors.h"
#include "xml_stream_parsing.h"

namespace cvplat::xml {
namespace {

// Called from inside libxml2; a document type declaration is never vouched for (the reader
// refuses one), and any validity error ends the vouching.
void NoteDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) noexcept {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  if (parser) xmlStopParser(parser);
}

void NoteValidityError(void* failed, xmlError*) noexcept { *static_cast<bool*>(failed) = true; }

// The first bytes tell the parser the encoding, as a file's first bytes tell StreamReader's.
constexpr std::size_t kHeadBytes = 4;

}  // namespace

struct StreamCheck::Parts {
  ~Parts() {
    if (plug) {
      xmlSchemaSAXUnplug(plug);
      ReleaseIdentityMatchers(validator);
    }
    if (parser) {
      if (parser->myDoc) xmlFreeDoc(parser->myDoc);
      xmlFreeParserCtxt(parser);
    }
    if (validator) xmlSchemaFreeValidCtxt(validator);
  }

  void Start();
  void Push(const char* bytes, std::size_t length, bool last);

  const Schema* schema = nullptr;
  InputScan scan;
  xmlSAXHandler events{};
  xmlParserCtxt* parser = nullptr;
  xmlSchemaValidCtxt* validator = nullptr;
  xmlSchemaSAXPlugStruct* plug = nullptr;
  std::string head;  // the first bytes, until the parser is made
  std::size_t count = 0;
  bool failed = false;  // whatever went wrong: no vouching
};

void StreamCheck::Parts::Start() {
  std::memset(&events, 0, sizeof events);
  events.initialized = XML_SAX2_MAGIC;
  events.internalSubset = NoteDocumentType;
  parser = xmlCreatePushParserCtxt(&events, nullptr, head.data(), static_cast<int>(head.size()), nullptr);
  if (!parser) throw std::bad_alloc();
  parser->userData = parser;  // for NoteDocumentType
  xmlCtxtUseOptions(parser, kStreamOptions);
  validator = xmlSchemaNewValidCtxt(schema->Compiled());
  if (!validator) throw std::bad_alloc();
  xmlSchemaSetValidStructuredErrors(validator, NoteValidityError, &failed);
  plug = xmlSchemaSAXPlug(validator, &parser->sax, &parser->userData);
  if (!plug) throw std::bad_alloc();
}

void StreamCheck::Parts::Push(const char* bytes, std::size_t length, bool last) {
  const QuietErrors quiet;
  std::size_t done = 0;
  do {
    const std::size_t piece = std::min<std::size_t>(length - done, INT_MAX);
    const bool final = last && done + piece == length;
    if (xmlParseChunk(parser, length ? bytes + done : nullptr, static_cast<int>(piece), final ? 1 : 0) != 0 ||
        !parser->wellFormed || parser->disableSAX)
      failed = true;
    done += piece;
  } while (!failed && done < length);
}

StreamCheck::StreamCheck(const Schema& schema) : parts_(std::make_unique<Parts>()) {
  Initialize();
  parts_->schema = &schema;
}

StreamCheck::~StreamCheck() = default;

void StreamCheck::Take(std::string_view bytes) {
  Parts& parts = *parts_;
  if (parts.failed || bytes.empty()) return;
  parts.count += bytes.size();
  if (parts.count > kMaxDocumentBytes || !parts.scan.Take(bytes, false)) {
    parts.failed = true;
    return;
  }
  if (!parts.parser) {
    const std::size_t taken = std::min(kHeadBytes - parts.head.size(), bytes.size());
    parts.head.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (parts.head.size() < kHeadBytes) return;
    parts.Start();
  }
  if (!bytes.empty()) parts.Push(bytes.data(), bytes.size(), false);
}

bool StreamCheck::Vouches() {
  Parts& parts = *parts_;
  static constexpr char kNoMore[] = "";  // the scan's end, told with no bytes (and no null pointer)
  if (parts.failed || !parts.scan.Take(std::string_view(kNoMore, 0), true)) return false;
  if (!parts.parser) parts.Start();
  parts.Push(nullptr, 0, true);
  return !parts.failed && xmlSchemaIsValid(parts.validator) == 1;
}

}  // namespace cvplat::xml
