// Reading a document as a stream: libxml2's text reader over the file's bytes, with the schema
// plugged into the stream, so that no tree of the whole document is ever built.
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>
#include <platform/xml.h>
#include <platform/xml_limits.h>

#include <errno.h>
#include <platform/file_io.h>
#include <string.h>

#include <algorithm>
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

struct FileSource {
  int fd = -1;
  std::string path;
  std::size_t checked = 0;  // bytes the checks passed
  std::size_t offset = 0;   // of the next byte the parser gets
  int readError = 0;        // errno of a read during the parse that failed; it outweighs any other reason
  FileSource() = default;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() {
    if (fd >= 0) io::Close(fd);
  }
};

// The parser's next piece of the file. Called from inside libxml2: nothing may be thrown through it.
int ReadPiece(void* context, char* buffer, int length) noexcept {
  auto* source = static_cast<FileSource*>(context);
  const std::size_t wanted = std::min(static_cast<std::size_t>(std::max(length, 0)), source->checked - source->offset);
  if (wanted == 0) return 0;
  const ssize_t n = io::ReadAt(source->fd, buffer, wanted, static_cast<off_t>(source->offset));
  if (n < 0) {
    if (source->readError == 0) source->readError = errno;
    return -1;
  }
  source->offset += static_cast<std::size_t>(n);
  return static_cast<int>(n);
}

int KeepOpen(void*) noexcept { return 0; }  // the descriptor belongs to the FileSource

}  // namespace

// The file is read twice through one descriptor: whole, for the checks Load makes before parsing
// (its bytes are let go before the parse begins), and then in pieces as the parser asks for them,
// so the whole file is never held while the model is built. The parse reads no further than the
// bytes that were checked.
struct StreamReader::Parts {
  FileSource source;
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
  parts->source.path = path;
  std::size_t size = 0;
  parts->source.fd = OpenRegularFile(path, &size, reason);
  if (parts->source.fd < 0) return nullptr;
  {
    std::string bytes;
    if (!ReadOpenFile(parts->source.fd, path, size, &bytes, reason)) return nullptr;
    const std::string_view text = bytes;
    if (!CheckInput(text, reason)) return nullptr;
    if (const std::size_t at = DocumentTypeAt(text); at != std::string_view::npos) {
      // Told where the tree reader tells it (it stops at the declaration, before any entity).
      const Document tree = Parse(text, reason);
      if (tree || reason->empty()) *reason = LocatedAt(text, at, kDtdRefused);
      return nullptr;
    }
    parts->source.checked = bytes.size();
  }
  const QuietErrors quiet;
  parts->reader = xmlReaderForIO(ReadPiece, KeepOpen, &parts->source, nullptr, nullptr, kStreamOptions);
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
  if (parts_->source.readError != 0) {
    parts_->reason = "cannot read " + parts_->source.path + ": " + strerror(parts_->source.readError);
  } else if (result < 0) {
    // The parser's reason as the tree reader words it, from the bytes that were checked.
    std::string bytes;
    std::string reason;
    if (!ReadOpenFile(parts_->source.fd, parts_->source.path, parts_->source.checked, &bytes, &reason)) {
      parts_->reason = reason;
      return false;
    }
    bytes.resize(std::min(bytes.size(), parts_->source.checked));
    const Document tree = Parse(bytes, &reason);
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
