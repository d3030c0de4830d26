#include <platform/xml.h>
#include <platform/xml_limits.h>
#include <platform/file_io.h>

#include <errno.h>
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "xml_error_text.h"
#include "xml_input_check.h"
#include "xml_regular_file.h"
#include "xml_quiet_errors.h"

static_assert(cvplat::xml::kMaxTextBytes <= XML_MAX_TEXT_LENGTH, "the parser must take every text the limit allows");

namespace cvplat::xml {
namespace {

// Nothing is fetched, entities are left as they are, CDATA reads as text, blanks are kept.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_BIG_LINES;

// What went wrong first: later errors are often only consequences of the first.
struct FirstError {
  std::string reason;
};

// Keeps the first error and prints nothing.
void KeepFirstError(void* context, xmlError* error) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  auto* first = static_cast<FirstError*>(parser->_private);
  if (first && first->reason.empty() && error) first->reason = ParseErrorText(error);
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
  const QuietErrors quiet;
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

int OpenRegularFile(const std::string& path, std::size_t* size, std::string* reason) {
  const int fd = io::Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *reason = "cannot open " + path + ": " + strerror(errno);
    return -1;
  }
  struct stat status {};
  bool fine = io::StatOpen(fd, &status) == 0;
  if (!fine) {
    *reason = "cannot read " + path + ": " + strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    *reason = path + " is not a regular file";
    fine = false;
  } else if (static_cast<std::size_t>(status.st_size) > kMaxDocumentBytes) {
    *reason = TooLarge(path);
    fine = false;
  }
  if (!fine) {
    io::Close(fd);
    return -1;
  }
  *size = static_cast<std::size_t>(status.st_size);
  return fd;
}

std::string TooLarge(const std::string& path) {
  return path + " holds more than " + std::to_string(kMaxDocumentBytes) + " bytes, the most a store file may hold";
}

bool ReadOpenFile(int fd, const std::string& path, std::size_t size, std::string* bytes, std::string* reason) {
  // The size may change while the file is read; reading stops one byte past the limit.
  bytes->resize(std::min(size + 1, kMaxDocumentBytes + 1));
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes->size()) {
      if (filled > kMaxDocumentBytes) break;
      bytes->resize(std::min(bytes->size() * 2 + 4096, kMaxDocumentBytes + 1));
    }
    const ssize_t n = io::ReadAt(fd, bytes->data() + filled, bytes->size() - filled, static_cast<off_t>(filled));
    if (n < 0) {
      *reason = "cannot read " + path + ": " + strerror(errno);
      return false;
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes->resize(filled);
  if (filled <= kMaxDocumentBytes) return true;
  *reason = TooLarge(path);
  return false;
}

bool ReadRegularFile(const std::string& path, std::string* bytes, std::string* reason) {
  std::size_t size = 0;
  const int fd = OpenRegularFile(path, &size, reason);
  if (fd < 0) return false;
  const bool fine = ReadOpenFile(fd, path, size, bytes, reason);
  io::Close(fd);
  return fine;
}

// The parser is handed bytes, never the path: it would open compressed files through a
// decompressor and read them whole, whatever they expand to.
Document Load(const std::string& path, std::string* reason) {
  std::string bytes;
  if (!ReadRegularFile(path, &bytes, reason)) return Document(nullptr);
  return Parse(bytes, reason);
}

Document Parse(std::string_view text, std::string* reason) {
  if (text.size() > kMaxDocumentBytes) {
    *reason = "the document holds more than " + std::to_string(kMaxDocumentBytes) +
              " bytes, the most a store file may hold";
    return Document(nullptr);
  }
  if (!CheckInput(text, reason)) return Document(nullptr);
  return ParseWith(
      [&](xmlParserCtxt* parser) {
        return xmlCtxtReadMemory(parser, text.data() ? text.data() : "", static_cast<int>(text.size()), nullptr,
                                 nullptr, kParseOptions);
      },
      reason);
}

}  // namespace cvplat::xml
