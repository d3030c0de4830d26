// A type library as plain data: what a library describes of itself, the text it is stored as,
// and the type-library object a client reads it through.
//
// A library carries its description as an ELF note (owner "Corvane", type kTypeLibraryNoteType)
// whose descriptor is the text below; LoadTypeLib reads it from the file without loading it.
//
// The text is one record per line, fields separated by tabs; names are identifiers:
//   library  NAME {LIBID} MAJOR MINOR LCID DOC   (DOC: free text; tabs and line breaks become blanks)
//   enum     NAME                       followed by its value records
//   value    NAME NUMBER
//   interface NAME {IID}                followed by its function records
//   function NAME DISPID KIND RESULT    KIND: method, get, put or putref
//   param    NAME TYPE required|optional
//   class    NAME {CLSID} DEFAULT-INTERFACE
// TYPE and RESULT are BSTR, I4, BOOL, R8, VARIANT, DISPATCH, UNKNOWN or VOID, or "*" followed by
// the name of one of the library's interfaces.
#pragma once

#include <platform/typeinfo.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvplat {

// A value type; an interface pointer names its interface.
struct TypeLibType {
  VARTYPE vt = VT_VOID;
  std::string interfaceName;  // set for a pointer to one of the library's interfaces
  bool operator==(const TypeLibType&) const = default;
};

struct TypeLibParam {
  std::string name;
  TypeLibType type;
  bool optional = false;
  bool operator==(const TypeLibParam&) const = default;
};

struct TypeLibFunction {
  std::string name;
  MEMBERID id = 0;
  INVOKEKIND kind = INVOKE_FUNC;
  std::vector<TypeLibParam> params;  // the in-arguments a late-bound caller passes
  TypeLibType result;                // what the call returns; VOID for none
  bool operator==(const TypeLibFunction&) const = default;
};

struct TypeLibInterface {
  std::string name;
  GUID iid{};
  std::vector<TypeLibFunction> functions;  // every member reachable through it, inherited ones too
  bool operator==(const TypeLibInterface&) const = default;
};

struct TypeLibEnumValue {
  std::string name;
  LONG value = 0;
  bool operator==(const TypeLibEnumValue&) const = default;
};

struct TypeLibEnum {
  std::string name;
  std::vector<TypeLibEnumValue> values;
  bool operator==(const TypeLibEnum&) const = default;
};

struct TypeLibClass {
  std::string name;
  GUID clsid{};
  std::string defaultInterface;
  bool operator==(const TypeLibClass&) const = default;
};

struct TypeLibModel {
  std::string name;
  std::string doc;
  GUID libid{};
  WORD major = 0;
  WORD minor = 0;
  LCID lcid = 0;
  std::vector<TypeLibEnum> enums;
  std::vector<TypeLibInterface> interfaces;
  std::vector<TypeLibClass> classes;
  bool operator==(const TypeLibModel&) const = default;
};

inline constexpr std::uint32_t kTypeLibraryNoteType = 2;
// A description larger than this is not read back; ours is a few tens of kilobytes.
inline constexpr std::size_t kMaxTypeLibraryText = 4 * 1024 * 1024;

std::string WriteTypeLibrary(const TypeLibModel& model);
// Reads the text back, checking every record and every name it refers to. False, with *error
// saying what and where, when the text is not a well-formed description.
bool ReadTypeLibrary(std::string_view text, TypeLibModel* out, std::string* error);

// A type-library object over a description. `path` is the file it came from, empty for one
// built in memory.
HRESULT CreateTypeLibrary(TypeLibModel model, std::string path, ITypeLib** out);

}  // namespace cvplat
