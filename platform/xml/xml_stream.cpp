// Reading a document as a stream: libxml2's SAX2 parser over the file's bytes, pushed a chunk at a
// time, with the schema plugged into the stream, so that no tree of the whole document is ever
// built: only the pieces the caller walks, one chunk's worth at a time.
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <platform/xml.h>
#include <platform/xml_limits.h>
#include <platform/xml_writer.h>

#include <errno.h>
#include <platform/file_io.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "xml_error_text.h"
#include "xml_input_check.h"
#include "xml_input_scan.h"
#include "xml_piece_builder.h"
#include "xml_quiet_errors.h"
#include "xml_regular_file.h"
#include "xml_stream_parsing.h"

namespace cvplat::xml {
namespace {

// Bytes handed to the parser at a time: the pieces of one chunk live together until walked.
constexpr std::size_t kChunkBytes = 64 * 1024;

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
  std::size_t size = 0;    // as the file was opened
  std::size_t offset = 0;  // of the next byte the parser gets
  int readError = 0;       // errno of a read during the parse that failed; it outweighs any other reason
  ByteSink* watcher = nullptr;
  FileSource() = default;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() {
    if (fd >= 0) io::Close(fd);
  }
  // The next bytes, to one past the most a document may hold: their count, 0 at the end, -1 when
  // the read failed.
  ssize_t Read(char* buffer, std::size_t length) {
    const std::size_t wanted = std::min(length, kMaxDocumentBytes + 1 - std::min(offset, kMaxDocumentBytes + 1));
    if (wanted == 0) return 0;
    const ssize_t n = io::ReadAt(fd, buffer, wanted, static_cast<off_t>(offset));
    if (n < 0) {
      if (readError == 0) readError = errno;
      return -1;
    }
    offset += static_cast<std::size_t>(n);
    if (watcher && n > 0) watcher->Write(std::string_view(buffer, static_cast<std::size_t>(n)));
    return n;
  }
};

// What Load refuses before parsing, over the whole text: CheckInput's refusals, then a document
// type declaration, told where the tree reader tells it (it stops at the declaration, before any
// entity).
bool Precheck(std::string_view text, std::string* reason) {
  if (!CheckInput(text, reason)) return false;
  const std::size_t at = DocumentTypeAt(text);
  if (at == std::string_view::npos) return true;
  const Document tree = Parse(text, reason);
  if (tree || reason->empty()) *reason = LocatedAt(text, at, kDtdRefused);
  return false;
}

// Keeps the first error of the validation, worded as the schema check words it. Called from
// inside libxml2: nothing may be thrown through it.
void KeepFirstError(void* sink, xmlError* error) noexcept {
  try {
    auto* reason = static_cast<std::string*>(sink);
    if (!reason->empty() || !error) return;
    *reason = error->domain == XML_FROM_SCHEMASV ? ValidityErrorText(error) : ParseErrorText(error);
  } catch (...) {
  }
}

// Where the validator tells an error: at the element it is at, as a validation of the tree does.
int ValidatedLine(void* context, const char** file, unsigned long* line) noexcept {
  const auto* builder = static_cast<const PieceBuilder*>(context);
  if (file) *file = nullptr;
  if (line) *line = static_cast<unsigned long>(builder->ValidatedLine());
  return 0;
}

}  // namespace

void ReleaseIdentityMatchers(xmlSchemaValidCtxt* validator) {
  xmlSAXHandler none;
  xmlSAXVersion(&none, 2);
  xmlSAXHandler* handler = &none;
  void* data = nullptr;
  if (xmlSchemaSAXPlugStruct* again = xmlSchemaSAXPlug(validator, &handler, &data)) xmlSchemaSAXUnplug(again);
}

// The file is read once, in chunks that go to the parser as they come, so the whole file is never
// held while the model is built. Each chunk passes the checks Load makes before parsing first; when
// they are in doubt (a refusal, or a document type declaration) the whole file is checked as Load
// would, and its refusal is the verdict, as when the whole file was checked before the parse.
struct StreamReader::Parts {
  explicit Parts(Opens opens) : builder(std::move(opens)) {}
  ~Parts() {
    // The pieces go before the parser: their names are its dictionary's.
    builder.Discard();
    if (plug) {
      xmlSchemaSAXUnplug(plug);  // gives the parser its own handlers back before it goes
      ReleaseIdentityMatchers(validator);
    }
    if (parser) {
      if (parser->myDoc) xmlFreeDoc(parser->myDoc);
      xmlFreeParserCtxt(parser);
    }
    if (validator) xmlSchemaFreeValidCtxt(validator);
  }
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;

  ssize_t ReadChecked(char* buffer, std::size_t length);
  bool Push(const char* bytes, int length, bool last);
  bool Feed();
  void Conclude(bool parsed);
  void Refuse(std::string why);

  FileSource source;
  InputScan scan;
  bool scanning = true;  // until the whole file passed the checks
  PieceBuilder builder;
  xmlParserCtxt* parser = nullptr;
  xmlSchemaValidCtxt* validator = nullptr;
  xmlSchemaSAXPlugStruct* plug = nullptr;
  std::vector<char> chunk;
  std::size_t firstFrom = 0, firstTo = 0;  // the part of the first chunk not pushed yet
  std::size_t taken = 0;                   // of the builder's finished pieces
  bool ended = false;                      // the verdict is in
  std::string reason;
};

// The next chunk of the file once it passed the checks: its size, 0 at the end, -1 when the file
// cannot be read or is refused (the verdict is then in).
ssize_t StreamReader::Parts::ReadChecked(char* buffer, std::size_t length) {
  const ssize_t n = source.Read(buffer, length);
  if (n < 0) {
    Conclude(false);
    return -1;
  }
  if (source.offset > kMaxDocumentBytes) {
    Refuse(TooLarge(source.path));
    return -1;
  }
  if (!scanning || scan.Take(std::string_view(buffer, static_cast<std::size_t>(n)), n == 0)) return n;
  std::string whole;
  std::string why;
  if (!ReadOpenFile(source.fd, source.path, source.size, &whole, &why) || !Precheck(whole, &why)) {
    Refuse(std::move(why));
    return -1;
  }
  scanning = false;
  return n;
}

void StreamReader::Parts::Refuse(std::string why) {
  reason = std::move(why);
  ended = true;
  builder.Discard();
}

StreamReader::StreamReader(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
StreamReader::~StreamReader() = default;

std::unique_ptr<StreamReader> StreamReader::Open(const std::string& path, const Schema* schema, std::string* reason,
                                                 Opens opens, ByteSink* watcher) {
  Initialize();
  auto parts = std::make_unique<Parts>(std::move(opens));
  parts->source.path = path;
  parts->source.watcher = watcher;
  parts->source.fd = OpenRegularFile(path, &parts->source.size, reason);
  if (parts->source.fd < 0) return nullptr;
  parts->chunk.resize(kChunkBytes);
  const ssize_t first = parts->ReadChecked(parts->chunk.data(), parts->chunk.size());
  // Refused before parsing: told at once, as Load tells it. A read that failed is the verdict of
  // the first move.
  if (first < 0 && parts->source.readError == 0) {
    *reason = parts->reason;
    return nullptr;
  }
  // The first bytes tell the parser the encoding, as a file's first bytes would.
  parts->firstTo = static_cast<std::size_t>(std::max<ssize_t>(first, 0));
  parts->firstFrom = std::min<std::size_t>(4, parts->firstTo);
  const QuietErrors quiet;
  xmlSAXHandler sax;
  xmlSAXVersion(&sax, 2);
  PieceBuilder::Install(&sax);
  sax.warning = nullptr;
  sax.error = nullptr;
  sax.fatalError = nullptr;
  parts->parser = xmlCreatePushParserCtxt(&sax, nullptr, parts->chunk.data(), static_cast<int>(parts->firstFrom),
                                          nullptr);
  if (!parts->parser) throw std::bad_alloc();
  parts->parser->_private = &parts->builder;
  xmlCtxtUseOptions(parts->parser, kStreamOptions);
  parts->parser->sax->cdataBlock = sax.cdataBlock;  // the options take CDATA away from the handlers
  if (schema) {
    parts->validator = xmlSchemaNewValidCtxt(schema->Compiled());
    if (!parts->validator) throw std::bad_alloc();
    xmlSchemaSetValidStructuredErrors(parts->validator, KeepFirstError, &parts->reason);
    xmlSchemaValidateSetLocator(parts->validator, ValidatedLine, &parts->builder);
    parts->plug = xmlSchemaSAXPlug(parts->validator, &parts->parser->sax, &parts->parser->userData);
    if (!parts->plug) throw std::bad_alloc();
  }
  return std::unique_ptr<StreamReader>(new StreamReader(std::move(parts)));
}

// One push; false when the parse failed (memory running out in the builder throws).
bool StreamReader::Parts::Push(const char* bytes, int length, bool last) {
  const int result = xmlParseChunk(parser, bytes, length, last ? 1 : 0);
  if (builder.OutOfMemory()) throw std::bad_alloc();
  return result == 0 && parser->wellFormed;
}

// Pushes the next chunk; false once the verdict is in (then the rest of the file has been read).
bool StreamReader::Parts::Feed() {
  if (ended) return false;
  const QuietErrors quiet;
  if (firstFrom < firstTo) {
    const char* rest = chunk.data() + firstFrom;
    const int length = static_cast<int>(firstTo - firstFrom);
    firstFrom = firstTo;
    if (!Push(rest, length, false)) {
      Conclude(false);
      return false;
    }
    if (!reason.empty()) builder.Discard();
    return true;
  }
  const ssize_t n = ReadChecked(chunk.data(), chunk.size());
  if (n < 0) return false;
  if (!Push(chunk.data(), static_cast<int>(n), n == 0)) {
    Conclude(false);
    return false;
  }
  if (n == 0) {
    Conclude(true);
    return false;
  }
  // After a schema error only the verdict is wanted: the rest must still be well-formed (and pass
  // the checks) for the schema error to be it.
  if (!reason.empty()) builder.Discard();
  return true;
}

// The verdict the tree reader and the schema check would give, so that both ways of reading tell
// a bad file the same way: a document that is not well-formed is refused for that, wherever the
// schema error stands; otherwise the first schema error counts.
void StreamReader::Parts::Conclude(bool parsed) {
  ended = true;
  if (source.readError != 0) {
    reason = "cannot read " + source.path + ": " + strerror(source.readError);
  } else if (!parsed) {
    // The parser's reason as the tree reader words it, unless the checks before parsing refuse the
    // file: they come first.
    std::string bytes;
    std::string why;
    if (!ReadOpenFile(source.fd, source.path, source.size, &bytes, &why) || !Precheck(bytes, &why)) {
      reason = why;
    } else {
      const Document tree = Parse(bytes, &why);
      reason = !tree && !why.empty() ? why : "the document could not be read";
    }
  } else if (validator && reason.empty() && xmlSchemaIsValid(validator) != 1) {
    reason = "the document is not valid against the schema";
  }
  if (!reason.empty()) builder.Discard();
}

bool StreamReader::Next(Piece* piece) {
  std::vector<Piece>& finished = parts_->builder.Finished();
  while (parts_->taken == finished.size()) {
    parts_->builder.Recycle();  // every piece handed out was walked
    parts_->taken = 0;
    if (!parts_->Feed() && finished.empty()) return false;
  }
  if (Failed()) return false;
  *piece = finished[parts_->taken++];
  return true;
}

bool StreamReader::ReadToEnd() {
  parts_->builder.Discard();
  parts_->taken = 0;
  while (parts_->Feed()) {
  }
  return !Failed();
}

bool StreamReader::Failed() const { return !parts_->reason.empty(); }

const std::string& StreamReader::Reason() const { return parts_->reason; }

}  // namespace cvplat::xml
