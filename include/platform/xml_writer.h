// Writing a document as a stream: indented UTF-8 XML goes out element by element through a fixed
// buffer, so that no tree and no text of the whole document is ever held. The bytes are exactly
// those Format gives for a document built with the same calls (the formatter's rules: two blanks
// per level, at most 60, "<X/>" for an empty element, text-only elements on one line, a line
// break after every element, no XML declaration).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cvplat::xml {

// Where a writer's bytes go, in order. False when they cannot be taken (the sink keeps why); the
// writer then stops handing it bytes.
class ByteSink {
 public:
  virtual bool Write(std::string_view bytes) = 0;

 protected:
  ~ByteSink() = default;
};

// Counts the bytes passing to next and stops passing them on once more than limit have come, so
// that a document too large is told by its exact size without the rest of it reaching the disk.
class CountingSink final : public ByteSink {
 public:
  CountingSink(ByteSink& next, std::size_t limit) : next_(next), limit_(limit) {}
  bool Write(std::string_view bytes) override {
    count_ += bytes.size();
    return Over() || next_.Write(bytes);
  }
  std::size_t Count() const { return count_; }
  bool Over() const { return count_ > limit_; }

 private:
  ByteSink& next_;
  std::size_t limit_;
  std::size_t count_ = 0;
};

class StreamWriter;

// An element being written, or the document itself (depth 0, where the root element is opened).
// Only the innermost open element takes content; it is closed when its handle goes. A handle
// going while an exception unwinds writes nothing more: the document is abandoned.
class OpenElement {
 public:
  OpenElement(OpenElement&& other) noexcept;
  OpenElement& operator=(OpenElement&&) = delete;
  OpenElement(const OpenElement&) = delete;
  OpenElement& operator=(const OpenElement&) = delete;
  ~OpenElement();

  // A child element, open until the returned handle goes.
  OpenElement Child(std::string_view name);
  // A child element whose whole content is the text (none for an empty one), kept exactly.
  void TextChild(std::string_view name, std::string_view utf8Text);
  // Declarations of namespace prefixes come first, then attributes; both only before any content.
  void DeclareNamespace(std::string_view prefix, std::string_view uri);
  void Attribute(std::string_view name, std::string_view value);

  std::size_t Depth() const { return depth_; }  // the root element is at 1
  std::string_view Name() const;

 private:
  friend StreamWriter;
  OpenElement(StreamWriter* writer, std::size_t depth);
  StreamWriter* writer_;
  std::size_t depth_;
  int unwinding_;  // exceptions in flight when the element was opened
};

class StreamWriter {
 public:
  static constexpr std::size_t kBufferBytes = 64 * 1024;

  explicit StreamWriter(ByteSink& sink);
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;

  // The document, in which the root element is opened.
  OpenElement Document() { return OpenElement(this, 0); }
  // Hands the buffered rest to the sink; false when the sink refused any bytes.
  bool Finish();

 private:
  friend OpenElement;
  void Open(std::size_t parentDepth, std::string_view name);
  void Close(std::size_t depth);
  void WriteTextChild(std::size_t parentDepth, std::string_view name, std::string_view text);
  void WriteNamespace(std::size_t depth, std::string_view prefix, std::string_view uri);
  void WriteAttribute(std::size_t depth, std::string_view name, std::string_view value);
  // Content goes into the innermost open element only; a start tag still open is ended first.
  void EnterContent(std::size_t parentDepth);
  void InStartTag(std::size_t depth) const;

  void Put(std::string_view bytes);
  void Put(char c) {
    if (used_ == kBufferBytes) Flush();
    buffer_[used_++] = c;
  }
  void PutIndent(std::size_t level);
  void PutEscapedText(std::string_view text);
  void PutEscapedAttribute(std::string_view text);
  void PutQuoted(std::string_view text);
  void Flush();

  ByteSink& sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
  // Names of the open elements, outermost first; only the first open_ are in use, so that their
  // storage is kept for the next element at that depth.
  std::vector<std::string> names_;
  std::size_t open_ = 0;
  bool startTagOpen_ = false;
};

}  // namespace cvplat::xml
