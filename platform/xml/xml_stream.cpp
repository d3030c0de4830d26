// Reading a document as a stream: libxml2's text reader over the file's bytes, with the schema
// plugged into the stream, so that no tree of the whole document is ever built.
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>
#include <platform/xml.h>
#include <platform/xml_limits.h>

#include <new>
#include <string>
#include <string_view>

#include "xml_error_text.h"
#include "xml_input_check.h"
#include "xml_quiet_errors.h"
#include "xml_regular_file.h"

namespace cvplat::xml {
namespace {

// As for the tree reader: nothing fetched, entities left alone, CDATA as text, blanks kept. Errors
// are not switched off here: the reader hands them to its handler only when they are on (nothing
// reaches stderr either way).
constexpr int kStreamOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_BIG_LINES;

bool StartsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

// Where a document type declaration starts, or npos. One can only stand in the prolog, before the
// root element, among blanks, the XML declaration, comments and processing instructions; the
// stream reader would read its internal subset before telling, so it is looked for first.
std::size_t DocumentTypeAt(std::string_view text) {
  std::size_t at = StartsWith(text, 0, "\xEF\xBB\xBF") ? 3 : 0;
  for (;;) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    if (StartsWith(text, at, "<?")) {
      at = text.find("?>", at + 2);
      if (at == std::string_view::npos) return at;
      at += 2;
    } else if (StartsWith(text, at, "<!--")) {
      at = text.find("-->", at + 4);
      if (at == std::string_view::npos) return at;
      at += 3;
    } else {
      return StartsWith(text, at, "<!DOCTYPE") ? at : std::string_view::npos;
    }
  }
}

}  // namespace

struct StreamReader::Parts {
  std::string bytes;  // the reader reads from these in place
  xmlTextReader* reader = nullptr;
  xmlSchemaValidCtxt* validator = nullptr;
  std::string reason;
  ~Parts() {
    if (reader) xmlFreeTextReader(reader);
    if (validator) xmlSchemaFreeValidCtxt(validator);
  }
};

namespace {

// Keeps the first error of the parse or the validation, worded as the tree reader and the schema
// check word theirs. Called from inside libxml2: nothing may be thrown through it.
void KeepFirstError(void* sink, xmlError* error) noexcept {
  try {
    auto* reason = static_cast<std::string*>(sink);
    if (!reason->empty() || !error) return;
    *reason = error->domain == XML_FROM_SCHEMASV ? ValidityErrorText(error) : ParseErrorText(error);
  } catch (...) {
  }
}

}  // namespace

StreamReader::StreamReader(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
StreamReader::~StreamReader() = default;

std::unique_ptr<StreamReader> StreamReader::Open(const std::string& path, const Schema* schema, std::string* reason) {
  Initialize();
  auto parts = std::make_unique<Parts>();
  if (!ReadRegularFile(path, &parts->bytes, reason)) return nullptr;
  const std::string_view text = parts->bytes;
  if (!CheckInput(text, reason)) return nullptr;
  if (const std::size_t at = DocumentTypeAt(text); at != std::string_view::npos) {
    *reason = LocatedAt(text, at, kDtdRefused);
    return nullptr;
  }
  const QuietErrors quiet;
  parts->reader = xmlReaderForMemory(text.data() ? text.data() : "", static_cast<int>(text.size()), nullptr,
                                     nullptr, kStreamOptions);
  if (!parts->reader) throw std::bad_alloc();
  xmlTextReaderSetStructuredErrorHandler(
      parts->reader, [](void* sink, xmlError* error) { KeepFirstError(sink, error); }, &parts->reason);
  if (schema) {
    parts->validator = xmlSchemaNewValidCtxt(schema->Compiled());
    if (!parts->validator) throw std::bad_alloc();
    xmlSchemaSetValidStructuredErrors(parts->validator, KeepFirstError, &parts->reason);
    if (xmlTextReaderSchemaValidateCtxt(parts->reader, parts->validator, 0) != 0) throw std::bad_alloc();
  }
  return std::unique_ptr<StreamReader>(new StreamReader(std::move(parts)));
}

// The verdict the tree reader and the schema check would give, so that both ways of reading tell
// a bad file the same way: a document that is not well-formed is refused for that, wherever the
// schema error stands; otherwise the first schema error counts.
bool StreamReader::Moved(int result) {
  if (result == 1 && parts_->reason.empty()) return true;
  if (result == 1) {
    // A schema error: the rest must still be well-formed for it to be the verdict.
    do result = xmlTextReaderRead(parts_->reader);
    while (result == 1);
  }
  if (result < 0) {
    std::string reason;
    const Document tree = Parse(parts_->bytes, &reason);
    parts_->reason = !tree && !reason.empty() ? reason : "the document could not be read";
  } else if (parts_->validator && parts_->reason.empty() && xmlTextReaderIsValid(parts_->reader) != 1) {
    parts_->reason = "the document is not valid against the schema";
  }
  return false;
}

bool StreamReader::Next() {
  const QuietErrors quiet;
  return Moved(xmlTextReaderRead(parts_->reader));
}

bool StreamReader::Skip() {
  const QuietErrors quiet;
  return Moved(xmlTextReaderNext(parts_->reader));
}

_xmlNode* StreamReader::Current() const { return xmlTextReaderCurrentNode(parts_->reader); }

_xmlNode* StreamReader::Expand() {
  const QuietErrors quiet;
  xmlNode* node = xmlTextReaderExpand(parts_->reader);
  if (node && parts_->reason.empty()) return node;
  Moved(node ? 1 : -1);
  return nullptr;
}

int StreamReader::Depth() const { return xmlTextReaderDepth(parts_->reader); }

bool StreamReader::AtElementStart() const { return xmlTextReaderNodeType(parts_->reader) == XML_READER_TYPE_ELEMENT; }

bool StreamReader::AtElementEnd() const {
  return xmlTextReaderNodeType(parts_->reader) == XML_READER_TYPE_END_ELEMENT;
}

bool StreamReader::ReadToEnd() {
  while (Next()) {
  }
  return !Failed();
}

bool StreamReader::Failed() const { return !parts_->reason.empty(); }

const std::string& StreamReader::Reason() const { return parts_->reason; }

}  // namespace cvplat::xml
