// The registry file is UTF-8 text, one item per line ("\r\n" is accepted when reading):
//
//   ; comment (also lines starting with '#'; blank lines are ignored)
//   [HKEY_LOCAL_MACHINE\SOFTWARE\ZEL]      a key, by full path; the root is HKEY_LOCAL_MACHINE
//                                          or HKEY_CURRENT_USER; names appear unescaped
//   @=sz:"default value"                   the unnamed (default) value
//   "Name"=sz:"text"                       REG_SZ, stored with a terminating NUL
//   "Path"=expand_sz:"%TEMP%\\x"           REG_EXPAND_SZ, stored with a terminating NUL
//   "Raw"=sz_noterm:"abc"                  REG_SZ / REG_EXPAND_SZ (expand_sz_noterm) whose bytes
//                                          do not end in NUL
//   "Count"=dword:0000002a                 REG_DWORD (exactly 4 bytes), hexadecimal
//   "Blob"=hex:0a,ff                       REG_BINARY, bytes in hexadecimal (may be empty)
//   "Other"=hex(b):01,00,00,00,00,00,00,00 any other type (number in hex) with its bytes
//
// Quoted strings escape '"', '\' and control characters: \" \\ \0 \t \n \r, and \xHH for any
// other byte that is a control character or not part of well-formed UTF-8, so every byte
// sequence survives a write and a read. Values follow the section of their key. A section implies
// its parents, so a key gets a section of its own only when it holds values or has no sub-keys:
// writing back what was read never makes the file bigger than the sections it came with. A
// repeated section or a repeated value name (letter case ignored) makes the file malformed, as do
// a key name over 255 bytes, a value name over 16 383 characters, a path deeper than 512 keys and
// anything else not described here. Writing does not keep comments.
#include "registry_file.h"

#include <cstdio>
#include <unordered_set>

namespace cvplat::registry_detail {

namespace {

constexpr DWORD kTypeSz = 1;
constexpr DWORD kTypeExpandSz = 2;
constexpr DWORD kTypeBinary = 3;
constexpr DWORD kTypeDword = 4;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendHexByte(std::string& out, unsigned byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += kDigits[(byte >> 4) & 0xF];
  out += kDigits[byte & 0xF];
}

// ---- writing ----

// The two-character escape for a byte that has one, else nullptr.
const char* ShortEscape(char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\0':
      return "\\0";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    default:
      return nullptr;
  }
}

void AppendQuoted(std::string& out, std::string_view bytes) {
  out += '"';
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (const char* escape = ShortEscape(bytes[i])) {
      out += escape;
      ++i;
      continue;
    }
    // Well-formed UTF-8 is copied whole; control characters and stray bytes become \xHH.
    const std::size_t length = (byte < 0x20 || byte == 0x7F) ? 0 : Utf8SequenceLength(bytes, i);
    if (length == 0) {
      out += "\\x";
      AppendHexByte(out, byte);
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  out += '"';
}

void AppendHexList(std::string& out, const std::vector<BYTE>& data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i != 0) out += ',';
    AppendHexByte(out, data[i]);
  }
}

void AppendValue(std::string& out, const RegistryValue& value) {
  if (value.name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, value.name);
  }
  out += '=';
  const std::string_view bytes(reinterpret_cast<const char*>(value.data.data()), value.data.size());
  if (value.type == kTypeSz || value.type == kTypeExpandSz) {
    out += value.type == kTypeSz ? "sz" : "expand_sz";
    if (!bytes.empty() && bytes.back() == '\0') {
      out += ':';
      AppendQuoted(out, bytes.substr(0, bytes.size() - 1));
    } else {
      out += "_noterm:";
      AppendQuoted(out, bytes);
    }
  } else if (value.type == kTypeDword && value.data.size() == 4) {
    const DWORD number =
        static_cast<DWORD>(value.data[0]) | (static_cast<DWORD>(value.data[1]) << 8) |
        (static_cast<DWORD>(value.data[2]) << 16) | (static_cast<DWORD>(value.data[3]) << 24);
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(number));
    out += text;
  } else if (value.type == kTypeBinary) {
    out += "hex:";
    AppendHexList(out, value.data);
  } else {
    char text[24];
    std::snprintf(text, sizeof text, "hex(%x):", static_cast<unsigned>(value.type));
    out += text;
    AppendHexList(out, value.data);
  }
  out += '\n';
}

// ---- reading ----

class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  bool AtEnd() const { return pos_ == line_.size(); }
  bool Consume(char c) {
    if (AtEnd() || line_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  void SkipBlanks() {
    while (!AtEnd() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
  }
  // Reads up to (not including) `stop`; false when `stop` does not follow.
  bool ReadUntil(char stop, std::string_view& token) {
    const std::size_t end = line_.find(stop, pos_);
    if (end == std::string_view::npos) return false;
    token = line_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return true;
  }

  bool ReadQuoted(std::string& out) {
    if (!Consume('"')) return false;
    while (!AtEnd()) {
      const char c = line_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (AtEnd()) return false;
      switch (line_[pos_++]) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '0':
          out += '\0';
          break;
        case 't':
          out += '\t';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 'x': {
          if (pos_ + 2 > line_.size()) return false;
          const int high = HexDigit(line_[pos_]);
          const int low = HexDigit(line_[pos_ + 1]);
          if (high < 0 || low < 0) return false;
          out += static_cast<char>(high * 16 + low);
          pos_ += 2;
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  bool ReadHexNumber(std::size_t maxDigits, DWORD& number) {
    std::size_t digits = 0;
    number = 0;
    while (!AtEnd() && HexDigit(line_[pos_]) >= 0 && digits < maxDigits) {
      number = number * 16 + static_cast<DWORD>(HexDigit(line_[pos_]));
      ++pos_;
      ++digits;
    }
    return digits > 0 && (AtEnd() || HexDigit(line_[pos_]) < 0);
  }

  bool ReadHexList(std::vector<BYTE>& out) {
    SkipBlanks();
    if (AtEnd()) return true;
    while (true) {
      if (pos_ + 2 > line_.size()) return false;
      const int high = HexDigit(line_[pos_]);
      const int low = HexDigit(line_[pos_ + 1]);
      if (high < 0 || low < 0) return false;
      out.push_back(static_cast<BYTE>(high * 16 + low));
      pos_ += 2;
      SkipBlanks();
      if (AtEnd()) return true;
      if (!Consume(',')) return false;
      SkipBlanks();
    }
  }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

std::vector<BYTE> ToBytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Why a line is refused, for people; null when it is not.
using Refusal = const char*;

constexpr Refusal kBadQuotedText = "the value's text is not a well-formed quoted string";
constexpr Refusal kBadHexList = "the value's bytes are not two-digit hexadecimal numbers separated by commas";

Refusal ParseValueData(LineReader& reader, DWORD& type, std::vector<BYTE>& data) {
  std::string_view tag;
  if (!reader.ReadUntil(':', tag)) return "the value's type must be followed by ':'";
  const auto readString = [&](DWORD stringType, bool terminated) -> Refusal {
    std::string text;
    if (!reader.ReadQuoted(text)) return kBadQuotedText;
    if (terminated) text += '\0';
    type = stringType;
    data = ToBytes(text);
    return nullptr;
  };
  if (EqualsNoCase(tag, "sz")) return readString(kTypeSz, true);
  if (EqualsNoCase(tag, "expand_sz")) return readString(kTypeExpandSz, true);
  if (EqualsNoCase(tag, "sz_noterm")) return readString(kTypeSz, false);
  if (EqualsNoCase(tag, "expand_sz_noterm")) return readString(kTypeExpandSz, false);
  if (EqualsNoCase(tag, "dword")) {
    DWORD number = 0;
    if (!reader.ReadHexNumber(8, number)) return "a dword value needs one to eight hexadecimal digits";
    type = kTypeDword;
    data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
            static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
    return nullptr;
  }
  if (EqualsNoCase(tag, "hex")) {
    type = kTypeBinary;
    return reader.ReadHexList(data) ? nullptr : kBadHexList;
  }
  if (tag.size() > 5 && EqualsNoCase(tag.substr(0, 4), "hex(") && tag.back() == ')') {
    LineReader number(tag.substr(4, tag.size() - 5));
    if (!number.ReadHexNumber(8, type) || !number.AtEnd()) {
      return "the type in hex(...) is not a hexadecimal number";
    }
    return reader.ReadHexList(data) ? nullptr : kBadHexList;
  }
  return "the value's type is not one the registry knows";
}

Refusal ParseValueLine(std::string_view line, RegistryKey& key) {
  LineReader reader(line);
  std::string name;
  if (!reader.Consume('@')) {
    if (!reader.ReadQuoted(name)) return "a line that is not a key must start with @ or a quoted value name";
    if (!IsValidValueName(name)) return "the value name is longer than 16383 characters";
  }
  reader.SkipBlanks();
  if (!reader.Consume('=')) return "'=' must follow the value name";
  reader.SkipBlanks();
  DWORD type = 0;
  std::vector<BYTE> data;
  if (const Refusal refusal = ParseValueData(reader, type, data)) return refusal;
  reader.SkipBlanks();
  if (!reader.AtEnd()) return "something follows the value's data";
  if (key.FindValue(name) != nullptr) return "the key already has a value of this name";
  key.SetValue(name, type, std::move(data));
  return nullptr;
}

Refusal ParseSectionPath(std::string_view inner, KeyPath& path) {
  path.clear();
  if (!AppendRelativePath(path, inner) || path.empty()) {
    return "a key name in the path is empty, longer than 255 bytes or holds a control character";
  }
  if (path.size() > kMaxKeyDepth) return "the key path is deeper than 512 keys";
  if (!EqualsNoCase(path[0], kLocalMachine) && !EqualsNoCase(path[0], kCurrentUser)) {
    return "a key path must start with HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER";
  }
  return nullptr;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// One line of the file, read into the tree.
Refusal ParseLine(std::string_view line, RegistryTree& tree,
                  std::unordered_set<const RegistryKey*>& sections, RegistryKey*& current,
                  KeyPath& path) {
  // A line break is never part of a longer sequence, so line by line is the whole text.
  if (!IsValidUtf8(line)) return "the line is not valid UTF-8";
  line = TrimBlanks(line);
  if (line.empty() || line.front() == ';' || line.front() == '#') return nullptr;
  if (line.front() == '[') {
    if (line.back() != ']') return "a key line must end with ']'";
    if (const Refusal refusal = ParseSectionPath(line.substr(1, line.size() - 2), path)) {
      return refusal;
    }
    current = tree.Ensure(path).first;
    if (current == nullptr) return "the key cannot be made";
    if (!sections.insert(current).second) return "the key already had a section above";
    return nullptr;
  }
  if (current == nullptr) return "a value before the first key";
  return ParseValueLine(line, *current);
}

}  // namespace

std::optional<RegistryTree> ParseRegistryText(std::string_view text, RegistryTextError* error) {
  RegistryTree tree;
  std::unordered_set<const RegistryKey*> sections;
  RegistryKey* current = nullptr;
  std::size_t start = 0;
  std::size_t number = 0;
  KeyPath path;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    const Refusal refusal = ParseLine(text.substr(start, end - start), tree, sections, current, path);
    if (refusal != nullptr) {
      if (error != nullptr) *error = {number, refusal};
      return std::nullopt;
    }
    start = end + 1;
  }
  return tree;
}

namespace {

// Writes `key` (whose full path is `path`) and everything below it, parents first.
void AppendKey(std::string& out, std::string& path, const RegistryKey& key, bool builtIn) {
  const bool needsSection =
      !key.values().empty() || (key.children().empty() && !builtIn);
  // No blank line between sections: a file written by hand without them must not grow by a
  // line per key when it is written back.
  if (needsSection) {
    out += '[';
    out += path;
    out += "]\n";
    for (const RegistryValue& value : key.values()) AppendValue(out, value);
  }
  const std::size_t length = path.size();
  for (const auto& [folded, child] : key.children()) {
    path += '\\';
    path += child->name();
    AppendKey(out, path, *child, builtIn && RegistryTree::IsBuiltIn(path));
    path.resize(length);
  }
}

}  // namespace

std::string FormatRegistryText(const RegistryTree& tree) {
  std::string out = "; Corvane registry. Written by the platform layer; comments are not kept.\n";
  std::string path(kCurrentUser);
  AppendKey(out, path, tree.currentUser(), true);
  path = kLocalMachine;
  AppendKey(out, path, tree.localMachine(), true);
  return out;
}

}  // namespace cvplat::registry_detail
