// The stored form of a type library: written by the build from the library's member tables, read
// back from files that may have been damaged or forged, so every field is checked.
#include <platform/guid.h>
#include <platform/type_library_model.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <utility>

namespace cvplat {
namespace {

// Turns a type library model into lines of tab-separated fields and parses such lines back into a
// model. Writing is a single pass that puts each parent before its children, and reading depends
// on that order: a value, function or parameter is attached to the enum, interface or function
// most recently opened. The reader checks each record as it arrives, and leaves references to
// interfaces until the last line because they may point forward. The two word tables serve both
// directions, so a word added there is written and understood alike. A caller's model is replaced
// only after the whole text has passed.
struct TypeWord {
  VARTYPE vt;
  const char* word;
};
// VT_PTR has no row, because a pointer to an interface is spelled as an asterisk and the
// interface's name.
constexpr TypeWord kTypeWords[] = {
    {VT_BSTR, "BSTR"},         {VT_I4, "I4"},           {VT_BOOL, "BOOL"},
    {VT_R8, "R8"},             {VT_VARIANT, "VARIANT"}, {VT_DISPATCH, "DISPATCH"},
    {VT_UNKNOWN, "UNKNOWN"},   {VT_VOID, "VOID"},
};

struct KindWord {
  INVOKEKIND kind;
  const char* word;
};
constexpr KindWord kKindWords[] = {{INVOKE_FUNC, "method"},
                                   {INVOKE_PROPERTYGET, "get"},
                                   {INVOKE_PROPERTYPUT, "put"},
                                   {INVOKE_PROPERTYPUTREF, "putref"}};

// The interface name decides before vt does: with interfaceName "IShape" the text is "*IShape",
// whatever vt holds.
std::string TypeText(const TypeLibType& type) {
  if (!type.interfaceName.empty()) return "*" + type.interfaceName;
  for (const TypeWord& w : kTypeWords) {
    if (w.vt == type.vt) return w.word;
  }
  return "?";  // refused when read back
}

// The "?" for an unlisted kind matches no word in the table, so Reader::Function refuses it.
const char* KindText(INVOKEKIND kind) {
  for (const KindWord& w : kKindWords) {
    if (w.kind == kind) return w.word;
  }
  return "?";
}

// Fields are written unescaped, so the caller must keep tabs and line breaks out of them. "enum"
// and "Color" become "enum\tColor\n"; the final newline is required on the last line too, as
// ReadTypeLibrary refuses a line without one.
void Line(std::string& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out += '\t';
    out += field;
    first = false;
  }
  out += '\n';
}

// Plain ASCII comparisons keep the answer independent of the process locale. Tabs, blanks and the
// leading asterisk of interface types can therefore never be part of a name.
bool IsIdentifier(std::string_view text) {
  if (text.empty() || text.size() > 255) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(text[0])) return false;
  return std::all_of(text.begin(), text.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

// The target's type sets the range: "70000" for a 16-bit field is refused as out of range, not cut
// down. A minus sign is accepted only for signed targets, and trailing characters such as in "12x"
// are refused.
template <class T>
bool ParseInteger(std::string_view text, T* out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseGuidText(std::string_view text, GUID* out) {
  // Only the braced form the writer produces.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  return GuidFromString(std::string(text), out);
}

// Always returns at least one field, an empty one for an empty line, which is why Record may read
// f[0] unchecked. Neighbouring tabs give an empty field between them, so "a\t\tb" has three. The
// views point into the line and are valid only as long as its text is.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// Builds the model record by record. After a failure the model may be half filled, so the owner
// must discard it.
class Reader {
 public:
  explicit Reader(TypeLibModel* model) : model_(model) {}

  bool Record(const std::vector<std::string_view>& f, std::string* error) {
    const std::string_view kind = f[0];
    if (kind == "library") return Library(f, error);
    // Tested after the library record has had its turn, so that record alone can pass before the
    // flag is set.
    if (!sawLibrary_) return Fail(error, "the first record must be the library");
    if (kind == "enum") return Enum(f, error);
    if (kind == "value") return Value(f, error);
    if (kind == "interface") return Interface(f, error);
    if (kind == "function") return Function(f, error);
    if (kind == "param") return Param(f, error);
    if (kind == "class") return Class(f, error);
    return Fail(error, "unknown record");
  }

  // References to interfaces can only be checked once all of them are known.
  bool Finish(std::string* error) {
    // Reached with the flag unset when the text was empty, since no record was then read.
    if (!sawLibrary_) return Fail(error, "no library record");
    for (const TypeLibInterface& itf : model_->interfaces) {
      for (const TypeLibFunction& fn : itf.functions) {
        if (!KnownInterface(fn.result, error)) return false;
        for (const TypeLibParam& p : fn.params) {
          if (!KnownInterface(p.type, error)) return false;
        }
      }
    }
    // A default interface must be one declared in this library; the name of an enum or another
    // class does not count.
    for (const TypeLibClass& cls : model_->classes) {
      if (!interfaceNames_.count(cls.defaultInterface)) {
        return Fail(error, "class " + cls.name + " names an unknown interface");
      }
    }
    return true;
  }

 private:
  // Returns false so that a check can report and leave in one expression.
  static bool Fail(std::string* error, std::string what) {
    *error = std::move(what);
    return false;
  }

  // An empty interfaceName marks a plain type, which refers to nothing.
  bool KnownInterface(const TypeLibType& type, std::string* error) const {
    if (type.interfaceName.empty() || interfaceNames_.count(type.interfaceName)) return true;
    return Fail(error, "unknown interface " + type.interfaceName);
  }

  // Enums, interfaces and classes share one set of names, so a class may not repeat the name of an
  // enum. The name is entered at once, even if the rest of its record then fails, which does no
  // harm because reading stops there.
  bool NewTypeName(std::string_view name, std::string* error) {
    if (!IsIdentifier(name)) return Fail(error, "not a name");
    if (!typeNames_.insert(std::string(name)).second) return Fail(error, "a second type of that name");
    return true;
  }

  // VOID is allowed for a function's result but not for a parameter. A lone "*" fails because the
  // name after it is empty. Whether a named interface exists is not known yet; Finish settles
  // that.
  bool Type(std::string_view text, bool allowVoid, TypeLibType* out, std::string* error) const {
    if (!text.empty() && text[0] == '*') {
      if (!IsIdentifier(text.substr(1))) return Fail(error, "not an interface name");
      out->vt = VT_PTR;
      out->interfaceName = std::string(text.substr(1));
      return true;
    }
    for (const TypeWord& w : kTypeWords) {
      if (text == w.word && (allowVoid || w.vt != VT_VOID)) {
        out->vt = w.vt;
        return true;
      }
    }
    return Fail(error, "unknown type");
  }

  bool Library(const std::vector<std::string_view>& f, std::string* error) {
    if (sawLibrary_) return Fail(error, "a second library record");
    // The count comes first: it makes the indexed reads up to f[6] valid. The other record methods
    // rely on the same order.
    if (f.size() != 7 || !IsIdentifier(f[1])) return Fail(error, "malformed library record");
    model_->name = std::string(f[1]);
    if (!ParseGuidText(f[2], &model_->libid) || !ParseInteger(f[3], &model_->major) ||
        !ParseInteger(f[4], &model_->minor) || !ParseInteger(f[5], &model_->lcid)) {
      return Fail(error, "malformed library record");
    }
    model_->doc = std::string(f[6]);
    sawLibrary_ = true;
    return true;
  }

  bool Enum(const std::vector<std::string_view>& f, std::string* error) {
    if (f.size() != 2 || !NewTypeName(f[1], error)) return Fail(error, "malformed enum record");
    model_->enums.push_back(TypeLibEnum{std::string(f[1]), {}});
    current_ = Current::kEnum;
    return true;
  }

  // The values that follow an enum record all go to the last enum; current_ being kEnum guarantees
  // there is one.
  bool Value(const std::vector<std::string_view>& f, std::string* error) {
    if (current_ != Current::kEnum) return Fail(error, "a value outside an enum");
    TypeLibEnumValue value;
    if (f.size() != 3 || !IsIdentifier(f[1]) || !ParseInteger(f[2], &value.value)) {
      return Fail(error, "malformed value record");
    }
    value.name = std::string(f[1]);
    model_->enums.back().values.push_back(std::move(value));
    return true;
  }

  bool Interface(const std::vector<std::string_view>& f, std::string* error) {
    TypeLibInterface itf;
    if (f.size() != 3 || !NewTypeName(f[1], error) || !ParseGuidText(f[2], &itf.iid)) {
      return Fail(error, "malformed interface record");
    }
    itf.name = std::string(f[1]);
    // Recorded before the move below empties itf. This set is separate from typeNames_ so that
    // Finish can tell interfaces from other types.
    interfaceNames_.insert(itf.name);
    model_->interfaces.push_back(std::move(itf));
    current_ = Current::kInterface;
    return true;
  }

  bool Function(const std::vector<std::string_view>& f, std::string* error) {
    // After the first function the state is kFunction, which must be accepted too or an interface
    // could hold only one.
    if (current_ != Current::kInterface && current_ != Current::kFunction) {
      return Fail(error, "a function outside an interface");
    }
    TypeLibFunction fn;
    if (f.size() != 5 || !IsIdentifier(f[1]) || !ParseInteger(f[2], &fn.id) ||
        !Type(f[4], /*allowVoid=*/true, &fn.result, error)) {
      return Fail(error, "malformed function record");
    }
    const auto kind = std::find_if(std::begin(kKindWords), std::end(kKindWords),
                                   [&](const KindWord& w) { return f[3] == w.word; });
    if (kind == std::end(kKindWords)) return Fail(error, "unknown function kind");
    fn.name = std::string(f[1]);
    fn.kind = kind->kind;
    model_->interfaces.back().functions.push_back(std::move(fn));
    current_ = Current::kFunction;
    return true;
  }

  bool Param(const std::vector<std::string_view>& f, std::string* error) {
    if (current_ != Current::kFunction) return Fail(error, "a parameter outside a function");
    TypeLibParam param;
    if (f.size() != 4 || !IsIdentifier(f[1]) || !Type(f[2], /*allowVoid=*/false, &param.type, error) ||
        (f[3] != "required" && f[3] != "optional")) {
      return Fail(error, "malformed param record");
    }
    param.name = std::string(f[1]);
    param.optional = f[3] == "optional";
    // Both back() calls are valid because kFunction is set only after a function was added to the
    // last interface.
    auto& params = model_->interfaces.back().functions.back().params;
    // Optional parameters must come last: required, optional, required fails at the third.
    if (!params.empty() && params.back().optional && !param.optional) {
      return Fail(error, "a required parameter after an optional one");
    }
    // The 64th parameter is still accepted; the 65th is refused.
    if (params.size() >= 64) return Fail(error, "too many parameters");
    params.push_back(std::move(param));
    return true;
  }

  bool Class(const std::vector<std::string_view>& f, std::string* error) {
    TypeLibClass cls;
    if (f.size() != 4 || !NewTypeName(f[1], error) || !ParseGuidText(f[2], &cls.clsid) ||
        !IsIdentifier(f[3])) {
      return Fail(error, "malformed class record");
    }
    cls.name = std::string(f[1]);
    cls.defaultInterface = std::string(f[3]);
    model_->classes.push_back(std::move(cls));
    // Closes whatever was open, so a value, function or param directly after a class is refused
    // instead of landing in an earlier parent.
    current_ = Current::kNone;
    return true;
  }

  enum class Current { kNone, kEnum, kInterface, kFunction };
  TypeLibModel* model_;
  bool sawLibrary_ = false;
  // Says which kind of record may follow and thereby which back() element the next child belongs
  // to.
  Current current_ = Current::kNone;
  std::set<std::string> typeNames_;
  std::set<std::string> interfaceNames_;
};

}  // namespace

// Does not validate the model: a bad name or type is written as it stands and turns up only when
// the text is read back.
std::string WriteTypeLibrary(const TypeLibModel& model) {
  std::string out;
  // The doc string is free text on a line of tab-separated fields: tabs and line breaks in it
  // become blanks.
  std::string doc = model.doc;
  // A tab left in the text would give the library record an eighth field, and Library accepts
  // exactly seven.
  std::replace_if(doc.begin(), doc.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  Line(out, {"library", model.name, GuidToString(model.libid), std::to_string(model.major),
             std::to_string(model.minor), std::to_string(model.lcid), doc});
  for (const TypeLibEnum& e : model.enums) {
    Line(out, {"enum", e.name});
    for (const TypeLibEnumValue& v : e.values) Line(out, {"value", v.name, std::to_string(v.value)});
  }
  for (const TypeLibInterface& itf : model.interfaces) {
    Line(out, {"interface", itf.name, GuidToString(itf.iid)});
    for (const TypeLibFunction& fn : itf.functions) {
      Line(out, {"function", fn.name, std::to_string(fn.id), KindText(fn.kind), TypeText(fn.result)});
      for (const TypeLibParam& p : fn.params) {
        Line(out, {"param", p.name, TypeText(p.type), p.optional ? "optional" : "required"});
      }
    }
  }
  for (const TypeLibClass& cls : model.classes) {
    Line(out, {"class", cls.name, GuidToString(cls.clsid), cls.defaultInterface});
  }
  return out;
}

// On failure *out keeps its previous contents and the error holds a message. The error pointer may
// be null.
bool ReadTypeLibrary(std::string_view text, TypeLibModel* out, std::string* error) {
  std::string ignored;
  // From here on messages can be stored without testing the pointer each time.
  if (!error) error = &ignored;
  // The caller may hand in the text of an earlier failure; a failure here always says its own.
  error->clear();
  if (!out) {
    *error = "nowhere to read into";
    return false;
  }
  if (text.size() > kMaxTypeLibraryText) {
    *error = "too large";
    return false;
  }
  TypeLibModel model;
  Reader reader(&model);
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    // A file cut off within a line is caught here instead of being read with a shortened last
    // field.
    if (end == std::string_view::npos) {
      *error = "line " + std::to_string(lineNumber) + ": unterminated";
      return false;
    }
    const std::string_view line = text.substr(0, end);
    // Only moves the start of the view, so line and the fields taken from it stay valid.
    text.remove_prefix(end + 1);
    // The names and numbers would refuse a NUL by themselves, but the doc string is copied
    // unchecked.
    if (line.find('\0') != std::string_view::npos) {
      *error = "line " + std::to_string(lineNumber) + ": a NUL character";
      return false;
    }
    if (!reader.Record(Fields(line), error)) {
      if (error->empty()) *error = "malformed record";
      *error = "line " + std::to_string(lineNumber) + ": " + *error;
      return false;
    }
  }
  // These messages carry no line number, as they concern the library as a whole.
  if (!reader.Finish(error)) return false;
  *out = std::move(model);
  return true;
}

}  // namespace cvplat
