#include <platform/xml_writer.h>

#include <array>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

namespace cvplat::xml {
namespace {

// The formatter's indentation: two blanks a level, but its indent buffer holds 60, so every level
// past 30 is indented as the 30th.
constexpr std::size_t kIndentBlanks = 2;
constexpr std::size_t kMaxIndentLevels = 30;
constexpr std::string_view kIndent = "                                                            ";
static_assert(kIndent.size() == kIndentBlanks * kMaxIndentLevels);

// What a byte of text or of an attribute value is written as; empty for itself. Text escapes
// only what markup needs and the carriage return (which a reader would turn into a line feed);
// an attribute value also the quote and the blanks a reader would normalise. Bytes of UTF-8
// sequences stay as they are.
using Escapes = std::array<std::string_view, 256>;

constexpr Escapes TextEscapes() {
  Escapes escapes{};
  escapes['<'] = "&lt;";
  escapes['>'] = "&gt;";
  escapes['&'] = "&amp;";
  escapes['\r'] = "&#13;";
  return escapes;
}

constexpr Escapes AttributeEscapes() {
  Escapes escapes = TextEscapes();
  escapes['"'] = "&quot;";
  escapes['\n'] = "&#10;";
  escapes['\t'] = "&#9;";
  return escapes;
}

constexpr Escapes kTextEscapes = TextEscapes();
constexpr Escapes kAttributeEscapes = AttributeEscapes();

}  // namespace

OpenElement::OpenElement(StreamWriter* writer, std::size_t depth)
    : writer_(writer), depth_(depth), unwinding_(std::uncaught_exceptions()) {}

OpenElement::OpenElement(OpenElement&& other) noexcept
    : writer_(std::exchange(other.writer_, nullptr)), depth_(other.depth_), unwinding_(other.unwinding_) {}

OpenElement::~OpenElement() {
  if (writer_ && depth_ > 0 && std::uncaught_exceptions() <= unwinding_) writer_->Close(depth_);
}

OpenElement OpenElement::Child(std::string_view name) {
  writer_->Open(depth_, name);
  return OpenElement(writer_, depth_ + 1);
}

void OpenElement::TextChild(std::string_view name, std::string_view utf8Text) {
  writer_->WriteTextChild(depth_, name, utf8Text);
}

void OpenElement::DeclareNamespace(std::string_view prefix, std::string_view uri) {
  writer_->WriteNamespace(depth_, prefix, uri);
}

void OpenElement::Attribute(std::string_view name, std::string_view value) {
  writer_->WriteAttribute(depth_, name, value);
}

std::string_view OpenElement::Name() const {
  return depth_ > 0 ? std::string_view(writer_->names_[depth_ - 1]) : std::string_view();
}

StreamWriter::StreamWriter(ByteSink& sink) : sink_(sink), buffer_(new char[kBufferBytes]) {}

bool StreamWriter::Finish() {
  Flush();
  return !failed_;
}

void StreamWriter::EnterContent(std::size_t parentDepth) {
  if (parentDepth != open_) throw std::logic_error("content written into an element that is not the innermost open one");
  if (startTagOpen_) Put(">\n");
  startTagOpen_ = false;
}

void StreamWriter::InStartTag(std::size_t depth) const {
  if (depth != open_ || !startTagOpen_)
    throw std::logic_error("an attribute written after the element's content began");
}

void StreamWriter::Open(std::size_t parentDepth, std::string_view name) {
  EnterContent(parentDepth);
  if (names_.size() == open_) names_.emplace_back();
  names_[open_].assign(name);
  PutIndent(parentDepth);
  Put('<');
  Put(name);
  ++open_;
  startTagOpen_ = true;
}

// Never throws: it runs from a handle's destructor.
void StreamWriter::Close(std::size_t depth) {
  if (depth != open_) std::terminate();  // a handle outlived one opened inside it
  --open_;
  if (startTagOpen_) {
    Put("/>\n");
  } else {
    PutIndent(open_);
    Put("</");
    Put(names_[open_]);
    Put(">\n");
  }
  startTagOpen_ = false;
}

void StreamWriter::WriteTextChild(std::size_t parentDepth, std::string_view name, std::string_view text) {
  EnterContent(parentDepth);
  PutIndent(parentDepth);
  Put('<');
  Put(name);
  if (text.empty()) {
    Put("/>\n");
    return;
  }
  Put('>');
  PutEscapedText(text);
  Put("</");
  Put(name);
  Put(">\n");
}

void StreamWriter::WriteNamespace(std::size_t depth, std::string_view prefix, std::string_view uri) {
  InStartTag(depth);
  Put(" xmlns:");
  Put(prefix);
  Put('=');
  PutQuoted(uri);
}

void StreamWriter::WriteAttribute(std::size_t depth, std::string_view name, std::string_view value) {
  InStartTag(depth);
  Put(' ');
  Put(name);
  Put("=\"");
  PutEscapedAttribute(value);
  Put('"');
}

void StreamWriter::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == kBufferBytes) Flush();
    const std::size_t n = std::min(bytes.size(), kBufferBytes - used_);
    std::memcpy(buffer_.get() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void StreamWriter::PutIndent(std::size_t level) {
  Put(kIndent.substr(0, kIndentBlanks * std::min(level, kMaxIndentLevels)));
}

namespace {

template <class PutBytes>
void Escaped(std::string_view text, const Escapes& escapes, PutBytes put) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view escape = escapes[static_cast<unsigned char>(text[i])];
    if (escape.empty()) continue;
    put(text.substr(run, i - run));
    put(escape);
    run = i + 1;
  }
  put(text.substr(run));
}

}  // namespace

void StreamWriter::PutEscapedText(std::string_view text) {
  Escaped(text, kTextEscapes, [this](std::string_view bytes) { Put(bytes); });
}

void StreamWriter::PutEscapedAttribute(std::string_view text) {
  Escaped(text, kAttributeEscapes, [this](std::string_view bytes) { Put(bytes); });
}

// The formatter's quoting of a namespace name: in double quotes, or in single ones when it holds
// a double quote but no single one; holding both, its double quotes are written as references.
void StreamWriter::PutQuoted(std::string_view text) {
  const bool doubleQuote = text.find('"') != std::string_view::npos;
  if (doubleQuote && text.find('\'') == std::string_view::npos) {
    Put('\'');
    Put(text);
    Put('\'');
    return;
  }
  Put('"');
  if (doubleQuote) {
    Escapes quoteOnly{};
    quoteOnly['"'] = "&quot;";
    Escaped(text, quoteOnly, [this](std::string_view bytes) { Put(bytes); });
  } else {
    Put(text);
  }
  Put('"');
}

void StreamWriter::Flush() {
  if (used_ > 0 && !failed_) failed_ = !sink_.Write(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

}  // namespace cvplat::xml
