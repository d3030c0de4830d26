// XML documents: the platform's document object model, schema validation and saving, as a thin
// layer over libxml2. Nodes are libxml2's own; this layer owns documents and schemas, parses files
// safely and writes them atomically.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;
struct _xmlSchema;

namespace cvplat::xml {

class ByteSink;  // xml_writer.h

// Prepares the parser once per process; every function below calls it, so callers need not.
void Initialize();

// An owned document.
class Document {
 public:
  Document();  // a new, empty document
  explicit Document(_xmlDoc* adopted) : doc_(adopted) {}
  Document(Document&& other) noexcept;
  Document& operator=(Document&& other) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document();

  _xmlDoc* get() const { return doc_; }
  explicit operator bool() const { return doc_ != nullptr; }
  _xmlNode* Root() const;

  // Appends an element (to the document itself when parent is null); throws std::bad_alloc.
  _xmlNode* AppendElement(_xmlNode* parent, std::string_view name);
  // An element whose whole content is text, kept exactly (no text node for an empty value).
  _xmlNode* AppendTextElement(_xmlNode* parent, std::string_view name, std::string_view utf8Text);
  static void SetAttribute(_xmlNode* node, std::string_view name, std::string_view value);
  // Declares a namespace prefix on node (a declaration, not an attribute).
  static void DeclareNamespace(_xmlNode* node, std::string_view prefix, std::string_view uri);

 private:
  _xmlDoc* doc_ = nullptr;
};

// A compiled XML Schema for documents in no namespace.
class Schema {
 public:
  // Null with a reason when the file cannot be read or is no valid schema.
  static std::unique_ptr<Schema> Load(const std::string& path, std::string* reason);
  ~Schema();
  Schema(const Schema&) = delete;
  Schema& operator=(const Schema&) = delete;

  // True when document is valid; otherwise reason names the first error and its line.
  bool Validate(const Document& document, std::string* reason) const;
  // The same, with the errors the validation finds, in document order, each with its line: the
  // first kMaxReasons, then one line telling how many more there were.
  static constexpr std::size_t kMaxReasons = 100;
  bool ValidateAll(const Document& document, std::vector<std::string>* reasons) const;
  // Whether the file is one StreamReader would read to its end with this schema, decided in one
  // pass of the parser's events with nothing built: the file read with Load's safeguards, then
  // parsed with the schema plugged in. Otherwise reason is the one the reader would give.
  bool ValidateFile(const std::string& path, std::string* reason) const;

 private:
  friend class StreamReader;
  friend class StreamCheck;
  _xmlSchema* Compiled() const;
  struct Parts;
  explicit Schema(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

// Reads a file that may come from anywhere, in time and memory linear in its size: only a regular
// file is read (through symbolic links; a FIFO or device is refused without waiting), its bytes
// are read by this layer and never decompressed, and the limits of xml_limits.h apply (size,
// nesting, attributes an element, text length). A NUL byte anywhere refuses the file. Nothing is
// fetched from the network, no document type declaration is accepted (a document that carries
// one is refused) and entities are not expanded. A byte-order mark, an XML declaration, CRLF line
// ends, comments, processing instructions and CDATA are all fine; CDATA reads as text and
// whitespace-only text is kept. On failure the document is empty and reason says why, with the
// line (and column) where reading stopped. The parser never writes to stderr.
Document Load(const std::string& path, std::string* reason);
// The same for a document held in memory.
Document Parse(std::string_view text, std::string* reason);

// A document read piece by piece, for files too large to hold as a tree: the file is read with
// Load's safeguards and validated against a schema (when one is given) while it streams. The root
// element is opened (read with its attributes only, its children then coming one at a time), and so
// is every element that `opens` names among the children of an opened element; every other child
// of an opened element comes whole, as a small tree of its own that lives until the next piece.
// A piece is made of libxml2's node structures, to be read (never changed or freed): elements with
// their attributes and text, without comments, instructions or whitespace-only text beside child
// elements (indentation); an element that holds only text keeps it exactly, CDATA reading as text.
class StreamReader {
 public:
  // Whether the child `name` at `depth` (the root's children are at 1) of an opened element is
  // opened too. Called while the parser runs: it must not throw.
  using Opens = std::function<bool(int depth, std::string_view name)>;

  // Null with a reason when the file cannot be opened or its first chunk is refused before parsing
  // (what Load refuses up front: not a regular file, too large, a NUL byte, too many attributes or
  // levels, a document type declaration). A refusal further into the file is the verdict of the
  // move that reaches it, and outweighs any error the parser or the schema found before it.
  // watcher, when given, sees the file's bytes in order as they are read, each byte once (for a
  // digest of what was read without reading the file again); what it returns is not looked at.
  static std::unique_ptr<StreamReader> Open(const std::string& path, const Schema* schema, std::string* reason,
                                            Opens opens = {}, ByteSink* watcher = nullptr);
  ~StreamReader();
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  struct Piece {
    _xmlNode* node = nullptr;  // the reader's: lives until the next call
    int depth = 0;             // the root element is at 0
    bool opened = false;       // attributes only: the children come as pieces of their own
  };
  // The next piece in document order; false at the end of the document or at the first error
  // (Failed() tells which). Throws std::bad_alloc when memory runs out.
  bool Next(Piece* piece);
  // Reads the rest of the document, so that an error anywhere in it is found.
  bool ReadToEnd();

  bool Failed() const;
  // The first error, as Load and Schema::Validate word theirs, with the line it concerns.
  const std::string& Reason() const;

 private:
  struct Parts;
  explicit StreamReader(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

// A check of a document as its bytes are made, for a writer that must never produce a file the
// reader refuses: the bytes pass CheckInput's rules piece by piece and go to the parser with the
// schema plugged in, as StreamReader reads them, and nothing is built. It only ever vouches for a
// document StreamReader reads to its end with this schema; whenever it cannot (a rule that needs
// the whole text, an error of any kind) it does not, and the finished file must be judged whole
// (Schema::ValidateFile), which also gives the reason.
class StreamCheck {
 public:
  explicit StreamCheck(const Schema& schema);  // throws std::bad_alloc
  ~StreamCheck();
  StreamCheck(const StreamCheck&) = delete;
  StreamCheck& operator=(const StreamCheck&) = delete;

  // The next bytes of the document. Throws std::bad_alloc when memory runs out.
  void Take(std::string_view bytes);
  // After the last bytes: true when the document is surely one StreamReader reads.
  bool Vouches();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The document as indented UTF-8 text without an XML declaration; text inside an element is
// never touched by the indentation.
std::string Format(const Document& document);

// Replaces path with text atomically: a temporary file ".NAME.tmp-XXXXXX" beside the file NAME
// is written (mode 0600, locked with flock while its writer lives), flushed to disk and renamed
// over the file, and the folder is flushed. Temporary files of writers that died are removed
// first. When path is a symbolic link (or a chain of at most 40), the file it leads to is
// replaced and the link stays; a dangling link's target is created. The new file keeps the mode
// and, where the process may set them, the owner and group of the file it replaces; a first file
// gets 0644. A file the process could not write in place is not replaced ("The file X is
// read-only."). On failure path is as it was, no temporary file is left, and reason says why in a
// sentence that names the file.
bool SaveAtomically(const std::string& path, std::string_view text, std::string* reason);

// The new contents of a save made as they are written. write puts them into the temporary file
// through the sink; check, when given, judges the finished temporary file (by its name) before it
// replaces the file. Either may refuse with a reason, which becomes the save's reason as it is; a
// sink that failed fails the save as a failed write does. An exception from either removes the
// temporary file and goes on to the caller. replaced, when given, is called with the new file's
// descriptor once it has replaced the file (to learn what was saved, never to fail the save: it
// must not throw).
struct SaveContents {
  std::function<bool(ByteSink& out, std::string* reason)> write;
  std::function<bool(const std::string& temporary, std::string* reason)> check;
  std::function<void(int fd)> replaced = nullptr;
};
// The same replacement, with the contents written straight into the temporary file.
bool SaveAtomically(const std::string& path, const SaveContents& contents, std::string* reason);

}  // namespace cvplat::xml
