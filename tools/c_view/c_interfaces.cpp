// The library's interfaces as C structs of function pointers, written from the member tables'
// description of each vtable, with the call macros, the identifiers and the status codes.
#include "tools/c_view/c_interfaces.h"

#include <corvane/errors.h>

#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/c_view/c_text.h"

namespace corvane::c_view {
namespace {

// One parameter as it will stand in C, with the type already spelled out.
struct CParam {
  std::string type;
  std::string name;
};

// IUnknown's and IDispatch's members, which every interface of the library begins with.
struct BaseMember {
  const char* result;
  const char* name;
  std::vector<CParam> params;
};
// Built on the first call and kept for the rest of the program. The order is the vtable order, so
// WriteInterface numbers these seven members as slots 0 to 6.
const std::vector<BaseMember>& BaseMembers() {
  static const std::vector<BaseMember> members{
      {"HRESULT", "QueryInterface", {{"REFIID", "riid"}, {"void**", "ppvObject"}}},
      {"ULONG", "AddRef", {}},
      {"ULONG", "Release", {}},
      {"HRESULT", "GetTypeInfoCount", {{"UINT*", "pctinfo"}}},
      {"HRESULT", "GetTypeInfo", {{"UINT", "iTInfo"}, {"LCID", "lcid"}, {"ITypeInfo**", "ppTInfo"}}},
      {"HRESULT",
       "GetIDsOfNames",
       {{"REFIID", "riid"}, {"LPOLESTR*", "rgszNames"}, {"UINT", "cNames"}, {"LCID", "lcid"}, {"DISPID*", "rgDispId"}}},
      {"HRESULT",
       "Invoke",
       {{"DISPID", "dispIdMember"},
        {"REFIID", "riid"},
        {"LCID", "lcid"},
        {"WORD", "wFlags"},
        {"DISPPARAMS*", "pDispParams"},
        {"VARIANT*", "pVarResult"},
        {"EXCEPINFO*", "pExcepInfo"},
        {"UINT*", "puArgErr"}}},
  };
  return members;
}

// Gives the C spelling of a member's type. VT_PTR is accepted only with an interface name, which
// becomes a pointer to that interface; other types end in the throw, with their number in the
// message. VT_DATE, for example, is reported as 7.
std::string CType(const cvplat::TypeLibType& type) {
  switch (type.vt) {
    case VT_BSTR: return "BSTR";
    case VT_I4: return "LONG";
    case VT_BOOL: return "VARIANT_BOOL";
    case VT_R8: return "DOUBLE";
    case VT_VARIANT: return "VARIANT";
    case VT_DISPATCH: return "IDispatch*";
    case VT_UNKNOWN: return "IUnknown*";
    case VT_PTR:
      if (!type.interfaceName.empty()) return type.interfaceName + "*";
      break;
    default: break;
  }
  throw std::logic_error("a member type the C view cannot write (" + std::to_string(type.vt) + ")");
}

// Turns a described member into the parameter list of its C function, leaving out This, which
// Pointer and Macro put in front.
std::vector<CParam> ParamsOf(const std::string& interface, const VtableMember& member) {
  std::vector<CParam> params;
  for (const cvplat::TypeLibParam& param : member.function.params) params.push_back({CType(param.type), param.name});
  // The function itself returns an HRESULT, so a result moves into a last pointer parameter: a
  // VT_BSTR result becomes "BSTR* pVal", a VT_DISPATCH one "IDispatch** pVal". A described
  // parameter already called pVal would then be caught as a duplicate below.
  if (member.function.result.vt != VT_VOID) params.push_back({CType(member.function.result) + "*", "pVal"});
  // The names become macro parameters: one that is a name the macro's body uses, or two alike,
  // would change what the macro expands to.
  std::set<std::string> seen{"This", "lpVtbl", member.method};
  for (const CParam& param : params) {
    if (!seen.insert(param.name).second) {
      throw std::logic_error(interface + "::" + member.method + ": the parameter name " + param.name +
                             " cannot be written in C");
    }
  }
  return params;
}

// Writes one vtable field. The interface's own type is used for This even in the base members, so
// a caller passes its pointer without a cast.
std::string Pointer(const std::string& result, const std::string& interface, const std::string& name,
                    const std::vector<CParam>& params) {
  std::string text = "  " + result + "(STDMETHODCALLTYPE* " + name + ")(" + interface + "* This";
  for (const CParam& param : params) text += ", " + param.type + " " + param.name;
  return text + ");";
}

// For an interface IFoo the Release macro reads "#define IFoo_Release(This)
// ((This)->lpVtbl->Release(This))". The parameter list serves both as the macro's parameters and
// as the call's arguments, which is why ParamsOf insists on distinct names.
std::string Macro(const std::string& interface, const std::string& name, const std::vector<CParam>& params) {
  std::string list = "This";
  for (const CParam& param : params) list += ", " + param.name;
  return "#define " + interface + "_" + name + "(" + list + ") ((This)->lpVtbl->" + name + "(" + list + "))\n";
}

void WriteInterface(std::ostringstream& out, const VtableDescription& vtable) {
  const std::string& name = vtable.name;
  out << "/* " << name << (vtable.parent.empty() ? ": IDispatch" : ": " + vtable.parent) << " */\n";
  out << "typedef struct " << name << "Vtbl {\n";
  // The macros are gathered while the struct is being written, because they go after it, inside
  // the COBJMACROS block.
  std::string macros;
  std::size_t slot = 0;
  for (const BaseMember& base : BaseMembers()) {
    out << Pointer(base.result, name, base.name, base.params) << "  /* slot " << slot++ << " */\n";
    macros += Macro(name, base.name, base.params);
  }
  for (const VtableMember& member : vtable.members) {
    // A C caller reaches a function purely by its position in the struct, so a gap or a swap would
    // make it call the wrong one. After slot 7 the next member must say 8.
    if (member.slot != slot) throw std::logic_error(name + "::" + member.method + " is out of slot order");
    const std::vector<CParam> params = ParamsOf(name, member);
    out << Pointer("HRESULT", name, member.method, params) << "  /* slot " << slot++ << ", [id "
        << member.function.id << "] */\n";
    macros += Macro(name, member.method, params);
  }
  out << "} " << name << "Vtbl;\n";
  out << "struct " << name << " {\n  const struct " << name << "Vtbl* lpVtbl;\n};\n";
  out << "#ifdef COBJMACROS\n" << macros << "#endif\n\n";
}

void WriteCodes(std::ostringstream& out, const cvplat::TypeLibModel& model) {
  auto define = [&](const std::string& name, LONG value) {
    // The cast keeps the bit pattern of a negative LONG: -2147467259 is written as the value
    // 0x80004005.
    out << "#define " << name << " ((HRESULT)" << HexNumber(static_cast<std::uint32_t>(value)) << ")\n";
  };
  for (const cvplat::TypeLibEnum& codes : model.enums) {
    out << "/* " << codes.name << " */\n";
    for (const cvplat::TypeLibEnumValue& code : codes.values) define(code.name, code.value);
  }
  out << "/* Returned by the library, though not in the published enumeration. */\n";
// The # operator takes the name as typed, while the second use gives its value, so the name and
// number written out cannot drift apart.
#define CV_CODE(Code) define(#Code, Code)
  CV_CODE(E_ZELCONFIG_REFERENCE_NOT_FOUND);
  CV_CODE(E_ZELCONFIG_REFERENCE_INVALID);
  CV_CODE(E_ZELCONFIG_UNEXPECTED);
  CV_CODE(E_ZELCONFIG_INVALID_ARGUMENT);
  CV_CODE(E_ZELCONFIG_INVALID_POINTER);
#undef CV_CODE
}

}  // namespace

std::string LibraryDeclarations(const cvplat::TypeLibModel& model, const std::vector<VtableDescription>& vtables) {
  // The loop below indexes both lists with the same i, so their lengths must agree first.
  if (vtables.size() != model.interfaces.size()) throw std::logic_error("the vtables and the type library differ");
  std::ostringstream out;
  WriteCodes(out, model);
  out << "\n" << Identifier("GUID", "LIBID_" + model.name, model.libid);
  for (const cvplat::TypeLibInterface& itf : model.interfaces) out << Identifier("IID", "IID_" + itf.name, itf.iid);
  for (const cvplat::TypeLibClass& cls : model.classes) out << Identifier("CLSID", "CLSID_" + cls.name, cls.clsid);
  out << "\n";
  // All the names are declared before any struct body, since a member may take a pointer to an
  // interface that is written later.
  for (const VtableDescription& vtable : vtables) out << "typedef struct " << vtable.name << " " << vtable.name << ";\n";
  out << "\n";
  for (std::size_t i = 0; i < vtables.size(); ++i) {
    // Name and identifier must both match at the same position. A throw here or further down
    // discards the text written so far, so the caller never gets half a view.
    if (vtables[i].name != model.interfaces[i].name || !(vtables[i].iid == model.interfaces[i].iid)) {
      throw std::logic_error(vtables[i].name + " is not where the type library has it");
    }
    WriteInterface(out, vtables[i]);
  }
  return out.str();
}

}  // namespace corvane::c_view
