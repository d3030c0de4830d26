// What a late-bound client sees: the type information every class hands out, checked against the
// ids documented beside each member of the public interface header, and every member it lists
// reached through GetIDsOfNames and Invoke.
#include <gtest/gtest.h>

#include <corvane/corvane.h>
#include <corvane/interface_ids.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>
#include <platform/text.h>
#include <platform/typeinfo.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "store/class_table.h"
#include "support/scratch_registry.h"

namespace {

using cvplat::ComPtr;

// The defaulted comparison orders by name, id and kind, which the set needs, and gives the
// equality used to compare whole sets. The kind must be part of it: the get and the put of one
// property share name and id and would otherwise collapse into one entry.
struct Member {
  std::string name;
  DISPID id;
  int kind;  // INVOKEKIND
  auto operator<=>(const Member&) const = default;
};
using Members = std::set<Member>;

// The members of each interface as the public header documents them ("// [id N]" beside each
// declaration), with those of the interfaces it extends.
std::map<std::string, Members> DocumentedInterfaces() {
  // A header that cannot be opened yields an empty text and so an empty map, which the check for
  // 30 interfaces in the calling test reports.
  std::ifstream file(std::string(CORVANE_SOURCE_DIR) + "/include/corvane/interfaces.h");
  std::stringstream text;
  text << file.rdbuf();
  const std::string header = text.str();
  std::map<std::string, Members> own;
  std::map<std::string, std::string> parent;
  // Captures the name, the base and the body. The body ends at the first closing brace, so an
  // interface declaration must not contain braces of its own.
  const std::regex structure(R"(struct (IZel\w+) : (\w+) \{([^}]*)\};)");
  // Captures the member name and its id, so get_SpecificationMinorVersion marked [id 5] gives that
  // name and 5. The comment has to follow the semicolon directly; a member without it is not seen,
  // and the comparison with the type information then fails.
  const std::regex method(R"(STDMETHODCALLTYPE\s+(\w+)\([^;]*;\s*// \[id (-?\d+)\])");
  for (auto s = std::sregex_iterator(header.begin(), header.end(), structure); s != std::sregex_iterator(); ++s) {
    const std::string name = (*s)[1];
    parent[name] = (*s)[2];
    const std::string body = (*s)[3];
    for (auto m = std::sregex_iterator(body.begin(), body.end(), method); m != std::sregex_iterator(); ++m) {
      std::string member = (*m)[1];
      // A name with none of the three prefixes stays whole and counts as a method.
      int kind = INVOKE_FUNC;
      for (const auto& [prefix, k] : {std::pair<std::string, int>{"get_", INVOKE_PROPERTYGET},
                                      {"putref_", INVOKE_PROPERTYPUTREF},
                                      {"put_", INVOKE_PROPERTYPUT}}) {
        // Searching backwards from position 0 can match at the start only, so this is a prefix
        // test. "putref_" does not begin with "put_", so the order of the prefixes does not
        // matter.
        if (member.rfind(prefix, 0) == 0) {
          member = member.substr(prefix.size());
          kind = k;
          break;
        }
      }
      own[name].insert({member, std::stoi((*m)[2]), kind});
    }
  }
  std::map<std::string, Members> flattened;
  for (const auto& [name, members] : own) {
    // Climbs from an interface to its parents and gathers their members. IZelDriverSession takes
    // its own, then those of IZelSession, and stops at IDispatch, which has no entry. Testing
    // count first also keeps own[at] from adding entries to the map being walked.
    for (std::string at = name; own.count(at); at = parent[at]) {
      flattened[name].insert(own[at].begin(), own[at].end());
    }
  }
  return flattened;
}

// Passing MEMBERID_NIL asks for the name of the type itself. Adopt takes over the returned string
// and frees it once the UTF-8 copy is made.
std::string NameOf(ITypeInfo* info, MEMBERID id) {
  BSTR name = nullptr;
  EXPECT_EQ(info->GetDocumentation(id, &name, nullptr, nullptr, nullptr), S_OK);
  return cvplat::ToUtf8(cvplat::Bstr::Adopt(name).view());
}

Members DescribedMembers(ITypeInfo* info) {
  TYPEATTR* attr = nullptr;
  EXPECT_EQ(info->GetTypeAttr(&attr), S_OK);
  Members members;
  for (UINT i = 0; i < attr->cFuncs; ++i) {
    FUNCDESC* desc = nullptr;
    EXPECT_EQ(info->GetFuncDesc(i, &desc), S_OK);
    // Everything needed is copied out before the description is released, since the pointer is
    // invalid afterwards.
    members.insert({NameOf(info, desc->memid), desc->memid, desc->invkind});
    info->ReleaseFuncDesc(desc);
  }
  info->ReleaseTypeAttr(attr);
  return members;
}

// Calls the creation function of the class table directly, without CoCreateInstance. A failure is
// recorded under the class name, and the returned pointer may then be empty.
ComPtr<IDispatch> Create(const corvane::ClassInfo& info) {
  ComPtr<IDispatch> object;
  EXPECT_EQ(info.create(nullptr, IID_IDispatch, object.put_void()), S_OK) << info.name;
  return object;
}

ComPtr<ITypeLib> TheTypeLibrary() {
  ComPtr<ITypeInfo> info;
  // The library is reached by way of an object, as a late-bound client would do it. The object is
  // a temporary and goes at the end of this statement; the type information keeps its own
  // reference.
  EXPECT_EQ(Create(corvane::Classes()[0])->GetTypeInfo(0, 0, info.put()), S_OK);
  ComPtr<ITypeLib> library;
  UINT index = 0;
  EXPECT_EQ(info->GetContainingTypeLib(library.put(), &index), S_OK);
  return library;
}

TEST(TypeLibrary, DescribesTheLibraryItsCodesAndItsClasses) {
  const ComPtr<ITypeLib> library = TheTypeLibrary();
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, LIBID_CORVANELib);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  // The type library is numbered 1.6, apart from the specification version 1.7 that the store
  // object reports.
  EXPECT_EQ(attr->wMinorVerNum, 6);
  EXPECT_EQ(attr->lcid, 1033u);
  library->ReleaseTLibAttr(attr);
  BSTR name = nullptr;
  // The index -1 asks for the documentation of the library itself and not of one of its types.
  ASSERT_EQ(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(cvplat::Bstr::Adopt(name).view(), u"CORVANELib");

  // The published codes, exactly, and nothing the library keeps to itself.
  std::map<std::string, LONG> codes;
  std::size_t classes = 0;
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    TYPEKIND kind{};
    ASSERT_EQ(library->GetTypeInfoType(i, &kind), S_OK);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(library->GetTypeInfo(i, info.put()), S_OK);
    TYPEATTR* typeAttr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&typeAttr), S_OK);
    if (kind == TKIND_ENUM) {
      // Any further enumeration in the library fails here, as this is the one name accepted.
      EXPECT_EQ(NameOf(info.get(), MEMBERID_NIL), "CorvaneErrorEnum");
      for (UINT v = 0; v < typeAttr->cVars; ++v) {
        VARDESC* var = nullptr;
        ASSERT_EQ(info->GetVarDesc(v, &var), S_OK);
        // The value pointer read next is meaningful for constants alone, so the kind is checked
        // first.
        EXPECT_EQ(var->varkind, VAR_CONST);
        ASSERT_EQ(var->lpvarValue->vt, VT_I4);
        codes[NameOf(info.get(), var->memid)] = var->lpvarValue->lVal;
        info->ReleaseVarDesc(var);
      }
    } else if (kind == TKIND_COCLASS) {
      ++classes;
      // The type information and the class table are joined by class id, and then their names must
      // agree. A coclass the table does not know ends the test before the pointer is used.
      const corvane::ClassInfo* cls = corvane::FindClass(typeAttr->guid);
      ASSERT_NE(cls, nullptr);
      EXPECT_EQ(NameOf(info.get(), MEMBERID_NIL), cls->name);
      EXPECT_TRUE(typeAttr->wTypeFlags & TYPEFLAG_FCANCREATE);
      HREFTYPE ref = 0;
      // Position 0 is the first interface the class lists. The call yields a handle, which
      // GetRefTypeInfo turns into the type information whose id must be the primary one of the
      // table.
      ASSERT_EQ(info->GetRefTypeOfImplType(0, &ref), S_OK);
      ComPtr<ITypeInfo> primary;
      ASSERT_EQ(info->GetRefTypeInfo(ref, primary.put()), S_OK);
      TYPEATTR* primaryAttr = nullptr;
      ASSERT_EQ(primary->GetTypeAttr(&primaryAttr), S_OK);
      EXPECT_EQ(primaryAttr->guid, *cls->primaryIid) << cls->name;
      primary->ReleaseTypeAttr(primaryAttr);
    }
    info->ReleaseTypeAttr(typeAttr);
  }
  // The maps are compared whole, so a code too many fails like one too few.
  // E_ZELCONFIG_INVALID_POINTER and E_ZELCONFIG_UNEXPECTED are reported by the library but not in
  // this list, so publishing them would break the test.
  const std::map<std::string, LONG> published{
      {"E_ZELCONFIG_DESERIALIZE_FAILED", E_ZELCONFIG_DESERIALIZE_FAILED},
      {"E_ZELCONFIG_ALREADY_DESERIALIZED", E_ZELCONFIG_ALREADY_DESERIALIZED},
      {"E_ZELCONFIG_SERIALIZE_FAILED", E_ZELCONFIG_SERIALIZE_FAILED},
      {"E_ZELCONFIG_SESSION_NOT_FOUND", E_ZELCONFIG_SESSION_NOT_FOUND},
      {"E_ZELCONFIG_NOT_IN_GLOBAL", E_ZELCONFIG_NOT_IN_GLOBAL},
      {"E_ZELCONFIG_ALREADY_EXIST", E_ZELCONFIG_ALREADY_EXIST},
      {"E_ZELCONFIG_MASTER_NOT_FOUND", E_ZELCONFIG_MASTER_NOT_FOUND},
      {"E_ZELCONFIG_NOT_EXIST", E_ZELCONFIG_NOT_EXIST},
      {"E_ZELCONFIG_INVALID_DATA_COMPONENT", E_ZELCONFIG_INVALID_DATA_COMPONENT},
      {"E_ZELCONFIG_LOCAL_REFERENCE_EXIST", E_ZELCONFIG_LOCAL_REFERENCE_EXIST},
      {"E_ZELCONFIG_INVALID_HANDLE", E_ZELCONFIG_INVALID_HANDLE},
      {"E_ZELCONFIG_INVALID_PROPERTY_ID", E_ZELCONFIG_INVALID_PROPERTY_ID},
      {"E_ZELCONFIG_NOT_SUPPORTED", E_ZELCONFIG_NOT_SUPPORTED},
      {"E_ZELCONFIG_MASTER_REGISTRY_CONFLICT", E_ZELCONFIG_MASTER_REGISTRY_CONFLICT},
      {"E_ZELCONFIG_DATA_DIR_REGISTRY_CONFLICT", E_ZELCONFIG_DATA_DIR_REGISTRY_CONFLICT},
  };
  EXPECT_EQ(codes, published);
  EXPECT_EQ(classes, 28u);
}

// Every interface lists exactly the members the header documents for it, with their ids and
// kinds; interfaces that extend another list its members too.
TEST(TypeLibrary, InterfacesListTheDocumentedMembers) {
  const std::map<std::string, Members> documented = DocumentedInterfaces();
  // Besides counting, this notices a change in the layout of the header that makes the patterns
  // miss an interface; without it the lookups below would give misleading failures.
  ASSERT_EQ(documented.size(), 30u);
  const ComPtr<ITypeLib> library = TheTypeLibrary();
  std::set<std::string> described;
  for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
    TYPEKIND kind{};
    ASSERT_EQ(library->GetTypeInfoType(i, &kind), S_OK);
    if (kind != TKIND_DISPATCH) continue;
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(library->GetTypeInfo(i, info.put()), S_OK);
    const std::string name = NameOf(info.get(), MEMBERID_NIL);
    described.insert(name);
    // Must stop the test, because at() on the next line throws for an unknown name.
    ASSERT_TRUE(documented.count(name)) << name;
    EXPECT_EQ(DescribedMembers(info.get()), documented.at(name)) << name;
  }
  // Each described name was found among the documented ones, so equal sizes mean that the two sets
  // are the same.
  EXPECT_EQ(described.size(), documented.size());
}

// A value of the type a parameter declares, for calls that must get past argument conversion.
VARIANT ArgumentFor(const ELEMDESC& param) {
  VARIANT value{};
  switch (param.tdesc.vt) {
    case VT_BSTR:
      value.vt = VT_BSTR;
      // The string belongs to the VARIANT, and the test frees it with VariantClear after the call.
      value.bstrVal = SysAllocString(u"x");
      break;
    case VT_I4:
    // A parameter that takes any VARIANT gets the number 1, which serves as an index.
    case VT_VARIANT:
      value.vt = VT_I4;
      value.lVal = 1;
      break;
    case VT_BOOL:
      value.vt = VT_BOOL;
      value.boolVal = VARIANT_TRUE;
      break;
    case VT_R8:
      value.vt = VT_R8;
      value.dblVal = 1.5;
      break;
    default:  // interface pointers: a null one
      value.vt = VT_DISPATCH;
      value.pdispVal = nullptr;
  }
  return value;
}

// Each member the type information lists is found by its name in any letter case and accepts a
// call of its kind with arguments of its declared types: the call either succeeds or fails with
// the store's own error record, never for want of the member or of its arguments.
TEST(LateBoundCalls, EveryDescribedMemberIsReachable) {
  // The members are really called, those that look up locations included, so the registry they
  // meet has to be a scratch one.
  testing_support::ScratchRegistry registry;
  for (const corvane::ClassInfo& cls : corvane::Classes()) {
    SCOPED_TRACE(cls.name);
    const ComPtr<IDispatch> object = Create(cls);
    UINT count = 0;
    ASSERT_EQ(object->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    // There is one type information, at index 0, so index 1 is already out of range.
    EXPECT_EQ(object->GetTypeInfo(1, 0, info.put()), DISP_E_BADINDEX);
    ASSERT_EQ(object->GetTypeInfo(0, 0, info.put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, *cls.primaryIid);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
    // Copied out because the attributes are released before the loop that needs the number.
    const UINT functions = attr->cFuncs;
    info->ReleaseTypeAttr(attr);

    for (UINT i = 0; i < functions; ++i) {
      FUNCDESC* desc = nullptr;
      ASSERT_EQ(info->GetFuncDesc(i, &desc), S_OK);
      std::string name = NameOf(info.get(), desc->memid);
      SCOPED_TRACE(name);
      // The upper-case spelling differs from the declared one, so the lookup succeeds only if it
      // ignores case.
      for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      std::u16string wide = cvplat::ToUtf16(name);
      LPOLESTR names[] = {wide.data()};
      DISPID id = 0;
      ASSERT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
      EXPECT_EQ(id, desc->memid);

      std::vector<VARIANT> args;
      // Invoke expects the arguments last first. The loop tests before it decrements, so three
      // parameters are visited as 2, 1, 0 and a member without parameters adds none.
      for (SHORT p = desc->cParams; p-- > 0;) args.push_back(ArgumentFor(desc->lprgelemdescParam[p]));
      DISPID named = DISPID_PROPERTYPUT;
      const bool isPut = desc->invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF);
      // A put has to pass its new value as the named argument DISPID_PROPERTYPUT, which is also
      // part of the total count. For other kinds the names pointer is null and their count 0.
      DISPPARAMS params{args.data(), isPut ? &named : nullptr, static_cast<UINT>(args.size()), isPut ? 1u : 0u};
      VARIANT result{};
      EXCEPINFO exception{};
      UINT argErr = 0;
      // The kind from the description can serve as the call flags because the INVOKE_ and
      // DISPATCH_ constants have the same values.
      const HRESULT hr = object->Invoke(desc->memid, GUID_NULL, 0, static_cast<WORD>(desc->invkind), &params,
                                        &result, &exception, &argErr);
      // A member may well refuse an "x" or a null object. That has to arrive as an exception with
      // a failing scode; an unknown member, a wrong count or a type mismatch comes back as a
      // different status and fails the check below.
      if (hr == DISP_E_EXCEPTION) {
        EXPECT_TRUE(FAILED(exception.scode));
      } else {
        EXPECT_EQ(hr, S_OK);
      }
      // The caller owns these strings. They stay null when there was no exception, which
      // SysFreeString accepts.
      SysFreeString(exception.bstrSource);
      SysFreeString(exception.bstrDescription);
      VariantClear(&result);
      for (VARIANT& arg : args) VariantClear(&arg);
      info->ReleaseFuncDesc(desc);
    }

    std::u16string unknown = u"NoSuchMember";
    LPOLESTR names[] = {unknown.data()};
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    // The failing lookup must overwrite the id. The 0 it started with is a usable id and could be
    // called by mistake.
    EXPECT_EQ(id, DISPID_UNKNOWN);
  }
}

// Calls a member of the store late-bound; args are given in the order the member declares them.
struct Call {
  HRESULT hr;
  UINT argErr = 0;
  std::u16string description;
};

// Takes over what the arguments hold and clears it before returning. The reversed vector is a
// bitwise copy with the same strings and objects, so one of the two is cleared and never both,
// which would free them twice.
Call InvokeStore(IDispatch* object, DISPID id, WORD kind, std::vector<VARIANT> args) {
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID named = DISPID_PROPERTYPUT;
  const bool isPut = kind == DISPATCH_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), isPut ? &named : nullptr, static_cast<UINT>(reversed.size()),
                    isPut ? 1u : 0u};
  VARIANT result{};
  EXCEPINFO exception{};
  Call call{};
  // No call here has a hundred arguments, so 99 still standing afterwards shows that Invoke
  // reported no position.
  call.argErr = 99;
  call.hr = object->Invoke(id, GUID_NULL, 0, kind, &params, &result, &exception, &call.argErr);
  // Copied before the string is freed two lines further on.
  if (exception.bstrDescription) call.description = exception.bstrDescription;
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  VariantClear(&result);
  for (VARIANT& arg : args) VariantClear(&arg);
  return call;
}

VARIANT Text(const char16_t* text) {
  VARIANT v{};
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}
VARIANT Number(LONG n) {
  VARIANT v{};
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}
VARIANT Object(IDispatch* object) {
  VARIANT v{};
  v.vt = VT_DISPATCH;
  v.pdispVal = object;
  // The VARIANT needs a reference of its own, because VariantClear releases one; without this the
  // caller's reference would be used up.
  object->AddRef();
  return v;
}

TEST(LateBoundCalls, MissingExtraAndWronglyTypedArgumentsAreRefused) {
  testing_support::ScratchRegistry registry;
  const ComPtr<IDispatch> store = Create(corvane::Classes()[0]);
  ComPtr<IDispatch> asset = Create(*corvane::FindClass(CLSID_ZelHardwareAsset));
  // The ids are those of the store, which the test expects as the first class of the table. In the
  // rows with a wrong type the bad argument is the sole one, hence position 0. The put on a
  // read-only property shows that the kind is part of finding the member: it is not found,
  // although its id exists.
  const struct {
    const char* what;
    DISPID id;
    WORD kind;
    std::vector<VARIANT> args;
    HRESULT hr;
    UINT argErr;  // 99: not set
  } cases[] = {
      {"method without its argument", 15, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT, 99},
      {"method with one too many", 15, DISPATCH_METHOD, {Text(u"a"), Text(u"b")}, DISP_E_BADPARAMCOUNT, 99},
      {"method given an object for a string", 15, DISPATCH_METHOD, {Object(asset.get())}, DISP_E_TYPEMISMATCH, 0},
      {"get given an argument", 0, DISPATCH_PROPERTYGET, {Number(1)}, DISP_E_BADPARAMCOUNT, 99},
      {"put without its value", 17, DISPATCH_PROPERTYPUT, {}, DISP_E_BADPARAMCOUNT, 99},
      {"put given an object for a string", 17, DISPATCH_PROPERTYPUT, {Object(asset.get())}, DISP_E_TYPEMISMATCH, 0},
      {"put of a property that is only read", 0, DISPATCH_PROPERTYPUT, {Text(u"x")}, DISP_E_MEMBERNOTFOUND, 99},
      {"an id the interface does not have", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Copying the row's vector does not copy the strings and objects inside, and InvokeStore
    // clears them, so a row can be run once only.
    const Call call = InvokeStore(store.get(), c.id, c.kind, c.args);
    EXPECT_EQ(call.hr, c.hr);
    EXPECT_EQ(call.argErr, c.argErr);
  }
}

TEST(LateBoundCalls, ArgumentsConvertAndPositionsPointAtTheBadOne) {
  testing_support::ScratchRegistry registry;
  const ComPtr<IDispatch> apis = Create(*corvane::FindClass(CLSID_ZelPublishedAPICollection));
  // Item(varIndex, MajorVersion, MinorVersion, Type): the third is not a number.
  Call call = InvokeStore(apis.get(), 0, DISPATCH_PROPERTYGET,
                          {Text(u"Dmm"), Text(u"1"), Text(u"one"), Text(u"COM")});
  // Reversed, the arguments are COM at 0, "one" at 1, "1" at 2 and Dmm at 3, so position 1 is the
  // bad one. The text "1" is accepted as a number.
  EXPECT_EQ(call.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(call.argErr, 1u);  // counted from the last argument, as the caller passed them reversed
  call = InvokeStore(apis.get(), 0, DISPATCH_PROPERTYGET,
                     {Text(u"Dmm"), Number(1), Number(0), Text(u"COM"), Number(5)});
  EXPECT_EQ(call.hr, DISP_E_BADPARAMCOUNT);
  // A number too large for its parameter is the caller's fault, named as such.
  VARIANT huge{};
  huge.vt = VT_R8;
  huge.dblVal = 1e20;
  // The value is far above 2147483647, the largest LONG. It is passed last and so has position 0.
  // The two arguments left out are not what the call complains of.
  call = InvokeStore(apis.get(), 0, DISPATCH_PROPERTYGET, {Text(u"Dmm"), huge});
  EXPECT_EQ(call.hr, DISP_E_OVERFLOW);
  EXPECT_EQ(call.argErr, 0u);
  // Text that reads as a number is converted: the lookup runs and reports what it did not find.
  call = InvokeStore(apis.get(), 0, DISPATCH_PROPERTYGET, {Text(u"Dmm"), Text(u" 1 "), Text(u"0"), Text(u"COM")});
  // The blanks around the 1 did no harm. An exception, not a type mismatch, shows that the
  // arguments were converted and the member itself ran and failed on the empty collection.
  EXPECT_EQ(call.hr, DISP_E_EXCEPTION);

  // A failing call hands its error record over with the status.
  const ComPtr<IDispatch> store = Create(corvane::Classes()[0]);
  call = InvokeStore(store.get(), 15, DISPATCH_METHOD, {Text(u"Nowhere")});
  EXPECT_EQ(call.hr, DISP_E_EXCEPTION);
  EXPECT_NE(call.description.find(u"Nowhere"), std::u16string::npos);

  // Without an EXCEPINFO the call still raises, and the record waits on the thread.
  VARIANT name = Text(u"Nowhere");
  // A single argument needs no reversing, and a method call has no named ones.
  DISPPARAMS params{&name, nullptr, 1, 0};
  VARIANT result{};
  EXPECT_EQ(store->Invoke(15, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), DISP_E_EXCEPTION);
  // Invoke leaves its arguments with the caller, also when it fails, so the name is freed here.
  VariantClear(&name);
  ComPtr<IErrorInfo> record;
  // GetErrorInfo hands the record over and clears it from the thread, so nothing is left for a
  // later test to find.
  ASSERT_EQ(GetErrorInfo(0, record.put()), S_OK);
  BSTR description = nullptr;
  ASSERT_EQ(record->GetDescription(&description), S_OK);
  // The view points into the adopted string, a temporary that lives until the end of this
  // statement, so the search has to happen within it.
  EXPECT_NE(cvplat::Bstr::Adopt(description).view().find(u"Nowhere"), std::u16string_view::npos);
}

}  // namespace
