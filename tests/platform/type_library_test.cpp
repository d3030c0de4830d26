// Type libraries: the stored text, the objects a late-bound client reads, loading from files that
// carry the description as a note, and registration (with the key enumeration it relies on).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <platform/bstr_string.h>
#include <platform/guid.h>
#include <platform/registry.h>
#include <platform/text.h>
#include <platform/type_library_model.h>
#include <platform/typeinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_key.h"
#include "support/scratch_registry.h"
#include "support/version_note_file.h"

namespace {

using cvplat::ComPtr;
using cvplat::TypeLibClass;
using cvplat::TypeLibEnum;
using cvplat::TypeLibFunction;
using cvplat::TypeLibInterface;
using cvplat::TypeLibModel;
using cvplat::TypeLibParam;
using cvplat::TypeLibType;
using testing_support::Key;
using namespace std::string_literals;  // "...\0..."s keeps embedded NULs

// The second group tells the kinds apart (1111 libraries, 2222 interfaces, 3333 the class) and the
// last byte numbers them. The text tests spell kLibId by hand as
// {5B1C2D3E-1111-4A00-8000-000000000001}, so the two must change together.
constexpr GUID kLibId = {0x5B1C2D3E, 0x1111, 0x4A00, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr GUID kOtherLibId = {0x5B1C2D3E, 0x1111, 0x4A00, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
constexpr GUID kMeterIid = {0x5B1C2D3E, 0x2222, 0x4A00, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr GUID kChannelIid = {0x5B1C2D3E, 0x2222, 0x4A00, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
// Not part of BenchModel: it serves as an identifier that must not be found there, and as the
// interface that two registrations share.
constexpr GUID kSpareIid = {0x5B1C2D3E, 0x2222, 0x4A00, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
constexpr GUID kMeterClsid = {0x5B1C2D3E, 0x3333, 0x4A00, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

// Enumeration values have no DISPID in the model, so they are numbered from here by position:
// RangeLow is 0x40000000 and RangeAuto, the third, 0x40000002.
constexpr MEMBERID kFirstEnumMember = 0x40000000;

TypeLibType Vt(VARTYPE vt) { return TypeLibType{vt, {}}; }
// Refers to the interface by name, not by index, which is what lets a function mention an
// interface that is added to the model later.
TypeLibType PointerTo(const char* name) { return TypeLibType{VT_PTR, name}; }

// An enumeration, two interfaces (the first refers to the second before it is declared) and a
// class: every record kind and every way one names another.
TypeLibModel BenchModel() {
  TypeLibModel model;
  model.name = "Bench";
  model.doc = "Bench instruments 1.2";
  model.libid = kLibId;
  model.major = 1;
  model.minor = 2;
  // Written in decimal in the text form, where the same locale appears as 1033, and in hex as
  // "409" in registry keys.
  model.lcid = 0x409;
  // The -1 checks that values keep their sign on the way through the text and the VARDESC.
  model.enums.push_back(TypeLibEnum{"Range", {{"RangeLow", 0}, {"RangeHigh", 5}, {"RangeAuto", -1}}});
  // The position in this list is the index that GetFuncDesc takes, and it differs from the DISPID:
  // Measure is function 1 with DISPID 4. Name appears twice under DISPID 0, as get and put, and
  // the order of the two matters to the names test.
  model.interfaces.push_back(TypeLibInterface{
      "IMeter",
      kMeterIid,
      {
          TypeLibFunction{"Channel", 3, INVOKE_PROPERTYGET, {{"Index", Vt(VT_I4), false}}, PointerTo("IChannel")},
          TypeLibFunction{"Measure",
                          4,
                          INVOKE_FUNC,
                          {{"Range", Vt(VT_I4), false}, {"Samples", Vt(VT_I4), true}, {"Label", Vt(VT_BSTR), true}},
                          Vt(VT_R8)},
          TypeLibFunction{"Name", 0, INVOKE_PROPERTYGET, {}, Vt(VT_BSTR)},
          TypeLibFunction{"Name", 0, INVOKE_PROPERTYPUT, {{"Value", Vt(VT_BSTR), false}}, Vt(VT_VOID)},
          TypeLibFunction{"_NewEnum", DISPID_NEWENUM, INVOKE_PROPERTYGET, {}, Vt(VT_UNKNOWN)},
      }});
  // Attach points back to IMeter while Channel above points forward to this interface. Reading is
  // function 2 and carries the only optional VARIANT.
  model.interfaces.push_back(TypeLibInterface{
      "IChannel",
      kChannelIid,
      {
          TypeLibFunction{"Attach", 7, INVOKE_PROPERTYPUTREF, {{"Meter", PointerTo("IMeter"), false}}, Vt(VT_VOID)},
          TypeLibFunction{"Enabled", 8, INVOKE_PROPERTYGET, {}, Vt(VT_BOOL)},
          TypeLibFunction{"Reading", 9, INVOKE_FUNC, {{"Options", Vt(VT_VARIANT), true}}, Vt(VT_VARIANT)},
          TypeLibFunction{"Owner", 10, INVOKE_PROPERTYGET, {}, Vt(VT_DISPATCH)},
      }});
  model.classes.push_back(TypeLibClass{"Meter", kMeterClsid, "IMeter"});
  return model;
}

// The smallest library: one interface with nothing in it.
TypeLibModel SmallModel(const GUID& libid, WORD major, WORD minor, LCID lcid,
                        std::vector<std::pair<const char*, GUID>> interfaces) {
  // The text, enumerations and classes keep their default values. The interface list may be empty,
  // which is enough for tests that care only about versions, locales and paths.
  TypeLibModel model;
  model.name = "Small";
  model.libid = libid;
  model.major = major;
  model.minor = minor;
  model.lcid = lcid;
  for (const auto& [name, iid] : interfaces) model.interfaces.push_back(TypeLibInterface{name, iid, {}});
  return model;
}

// Takes over the string and frees it on return, so each BSTR may be passed once and must not be
// used or freed afterwards.
std::string Name(BSTR text) {
  const cvplat::Bstr owned = cvplat::Bstr::Adopt(text);
  return cvplat::ToUtf8(owned.view());
}

// ---------------------------------------------------------------------------------------------
// The text form

TEST(TypeLibraryText, WhatIsWrittenReadsBackAsTheSameModel) {
  const TypeLibModel empty = SmallModel(kLibId, 0, 0, 0, {});
  // The second model has no types at all, so its text is a library record alone, with zero for
  // both version numbers and the locale.
  for (const TypeLibModel& model : {BenchModel(), empty}) {
    TypeLibModel read;
    std::string error;
    ASSERT_TRUE(cvplat::ReadTypeLibrary(cvplat::WriteTypeLibrary(model), &read, &error)) << error;
    // Compares whole models, so a field that is lost in writing or reading shows up without a
    // check of its own; the text is printed to show on which side it went missing.
    EXPECT_EQ(read, model) << cvplat::WriteTypeLibrary(model);
  }
}

TEST(TypeLibraryText, RefusesMalformedTextsAndLeavesTheModelAlone) {
  // These three records are valid, and most cases join them with one bad record, so that the rule
  // named in the case is what refuses the text. Changing a piece here can make many cases fail for
  // the wrong reason.
  const std::string lib = "library\tBench\t{5B1C2D3E-1111-4A00-8000-000000000001}\t1\t2\t1033\tdoc\n";
  const std::string itf = "interface\tIMeter\t{5B1C2D3E-2222-4A00-8000-000000000001}\n";
  const std::string fn = "function\tMeasure\t4\tmethod\tR8\n";
  // Already as long as the whole text may be, so any record around it goes over the limit.
  const std::string big(cvplat::kMaxTypeLibraryText, 'd');
  std::string manyParams = lib + itf + fn;
  // 65 parameters, one more than a function may have; each is well formed and has a name of its
  // own.
  for (int i = 0; i < 65; ++i) manyParams += "param\tP" + std::to_string(i) + "\tI4\trequired\n";
  // The numeric cases sit just past the limits: 65536 after a WORD's 65535, and 2147483648 after a
  // LONG's 2147483647. The NUL case needs its s suffix, since a plain literal would end at "Mea"
  // and test a cut-off record instead.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty text", ""},
      {"missing library record", itf + fn},
      {"library record not first", itf + lib},
      {"second library record", lib + lib},
      {"library with too few fields", "library\tBench\t{5B1C2D3E-1111-4A00-8000-000000000001}\t1\t2\t1033\n"},
      {"library name not a name", "library\t9Bench\t{5B1C2D3E-1111-4A00-8000-000000000001}\t1\t2\t1033\tdoc\n"},
      {"major beyond a WORD", "library\tBench\t{5B1C2D3E-1111-4A00-8000-000000000001}\t65536\t2\t1033\tdoc\n"},
      {"negative minor", "library\tBench\t{5B1C2D3E-1111-4A00-8000-000000000001}\t1\t-2\t1033\tdoc\n"},
      {"unknown record", lib + "struct\tPoint\n"},
      {"blank line", lib + "\n"},
      {"function outside an interface", lib + fn},
      {"function in an enum", lib + "enum\tRange\n" + fn},
      {"function after a class", lib + itf + "class\tMeter\t{5B1C2D3E-3333-4A00-8000-000000000001}\tIMeter\n" + fn},
      {"value outside an enum", lib + itf + "value\tLow\t0\n"},
      {"value not a number", lib + "enum\tRange\nvalue\tLow\tzero\n"},
      {"value beyond a LONG", lib + "enum\tRange\nvalue\tLow\t2147483648\n"},
      {"param outside a function", lib + itf + "param\tIndex\tI4\trequired\n"},
      {"param in an enum", lib + "enum\tRange\nparam\tIndex\tI4\trequired\n"},
      {"unknown type word", lib + itf + "function\tMeasure\t4\tmethod\tI8\n"},
      {"type word in the wrong case", lib + itf + "function\tMeasure\t4\tmethod\tbstr\n"},
      {"VOID parameter", lib + itf + fn + "param\tNothing\tVOID\trequired\n"},
      {"pointer to an interface not in the library", lib + itf + "function\tChannel\t3\tget\t*IChannel\n"},
      {"pointer to an enumeration", lib + "enum\tRange\n" + itf + "function\tChannel\t3\tget\t*Range\n"},
      {"parameter pointing to an unknown interface", lib + itf + fn + "param\tOther\t*IOther\trequired\n"},
      {"bare star", lib + itf + "function\tChannel\t3\tget\t*\n"},
      {"class naming an unknown interface",
       lib + itf + "class\tMeter\t{5B1C2D3E-3333-4A00-8000-000000000001}\tIChannel\n"},
      {"class naming an enumeration",
       lib + "enum\tRange\nclass\tMeter\t{5B1C2D3E-3333-4A00-8000-000000000001}\tRange\n"},
      {"two interfaces of one name", lib + itf + "interface\tIMeter\t{5B1C2D3E-2222-4A00-8000-000000000002}\n"},
      {"enum named as an interface", lib + itf + "enum\tIMeter\n"},
      {"class named as an interface",
       lib + itf + "class\tIMeter\t{5B1C2D3E-3333-4A00-8000-000000000001}\tIMeter\n"},
      {"GUID too short", lib + "interface\tIMeter\t{5B1C2D3E-2222-4A00-8000-00000000001}\n"},
      {"GUID without braces", lib + "interface\tIMeter\t5B1C2D3E-2222-4A00-8000-000000000001\n"},
      {"GUID with a letter out of range", lib + "interface\tIMeter\t{5B1C2D3E-2222-4A00-8000-00000000000G}\n"},
      {"non-numeric DISPID", lib + itf + "function\tMeasure\tfour\tmethod\tR8\n"},
      {"DISPID with trailing text", lib + itf + "function\tMeasure\t4x\tmethod\tR8\n"},
      {"unknown function kind", lib + itf + "function\tMeasure\t4\tcall\tR8\n"},
      {"param neither required nor optional", lib + itf + fn + "param\tRange\tI4\tmaybe\n"},
      {"required param after optional",
       lib + itf + fn + "param\tSamples\tI4\toptional\nparam\tRange\tI4\trequired\n"},
      {"more than 64 params", manyParams},
      {"extra field", lib + itf + "function\tMeasure\t4\tmethod\tR8\textra\n"},
      {"missing final newline", lib + itf + "function\tMeasure\t4\tmethod\tR8"},
      {"embedded NUL", lib + itf + "function\tMea\0sure\t4\tmethod\tR8\n"s},
      {"too large", "library\tBench\t{5B1C2D3E-1111-4A00-8000-000000000001}\t1\t2\t1033\t" + big + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TypeLibModel out;
    // A marker, since a freshly made model could not show whether the reader had cleared or
    // replaced it.
    out.name = "untouched";
    std::string error;
    EXPECT_FALSE(cvplat::ReadTypeLibrary(c.text, &out, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(out.name, "untouched");
    // Many cases hold a valid library and interface record before the bad one, so this shows that
    // nothing read so far is handed over when a later record is refused.
    EXPECT_TRUE(out.interfaces.empty());
    // The error text is optional for a caller that only wants to know.
    EXPECT_FALSE(cvplat::ReadTypeLibrary(c.text, &out, nullptr));
  }
}

// The size limit is on the text, not a margin below it.
TEST(TypeLibraryText, ReadsATextOfExactlyTheLargestSize) {
  const std::string head = "library\tBench\t{5B1C2D3E-1111-4A00-8000-000000000001}\t1\t2\t1033\t";
  // One byte is set aside for the closing newline: the head, the padding and the newline add up to
  // exactly the limit.
  const std::string text = head + std::string(cvplat::kMaxTypeLibraryText - head.size() - 1, 'd') + "\n";
  ASSERT_EQ(text.size(), cvplat::kMaxTypeLibraryText);
  TypeLibModel out;
  std::string error;
  ASSERT_TRUE(cvplat::ReadTypeLibrary(text, &out, &error)) << error;
  // The padding is the library's text field, so its length shows that the text was read whole and
  // not cut to fit.
  EXPECT_EQ(out.doc.size(), cvplat::kMaxTypeLibraryText - head.size() - 1);
}

// A caller reusing its error text must not be handed an earlier failure's reason.
TEST(TypeLibraryText, ErrorSaysWhatWentWrongThisTime) {
  const std::string lib = "library\tBench\t{5B1C2D3E-1111-4A00-8000-000000000001}\t1\t2\t1033\tdoc\n";
  std::string error = "stale reason";
  TypeLibModel out;
  EXPECT_FALSE(cvplat::ReadTypeLibrary(lib + "enum\tR\0nge\n"s, &out, &error));
  // The new reason must replace the old text, not be added to it.
  EXPECT_EQ(error.find("stale"), std::string::npos) << error;
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------------------------
// The objects

class TypeLibraryObjects : public ::testing::Test {
 protected:
  // Each test gets a library of its own, which is why one of them can drop library_ without
  // affecting the others.
  void SetUp() override { ASSERT_EQ(cvplat::CreateTypeLibrary(BenchModel(), "", library_.put()), S_OK); }

  // Returns an owning pointer. A bad index is recorded as a failure but still returns, since
  // ASSERT is not possible here, so callers pass only indexes from 0 to 3.
  ComPtr<ITypeInfo> Info(UINT index) {
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(library_->GetTypeInfo(index, info.put()), S_OK);
    return info;
  }
  // MEMBERID_NIL asks for the name of the type itself, where a member id would ask for that
  // member's.
  static std::string TypeName(ITypeInfo* info) {
    BSTR name = nullptr;
    EXPECT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    return Name(name);
  }
  // Identifies a type by its place in the library. Tests compare this number instead of pointers,
  // so they do not depend on getting the same object for the same type twice. 99 lies outside the
  // library and cannot pass for an answer.
  static UINT IndexOf(ITypeInfo* info) {
    ComPtr<ITypeLib> containing;
    UINT index = 99;
    EXPECT_EQ(info->GetContainingTypeLib(containing.put(), &index), S_OK);
    return index;
  }

  // Follow from the order of BenchModel with enumerations first, then interfaces, then classes;
  // adding a type to the model shifts those after it.
  static constexpr UINT kRange = 0, kMeter = 1, kChannel = 2, kMeterClass = 3;
  ComPtr<ITypeLib> library_;
};

TEST_F(TypeLibraryObjects, ListsEnumerationsThenInterfacesThenClasses) {
  ASSERT_EQ(library_->GetTypeInfoCount(), 4u);
  // The interfaces are reported as dispatch interfaces, not as TKIND_INTERFACE.
  const TYPEKIND expected[] = {TKIND_ENUM, TKIND_DISPATCH, TKIND_DISPATCH, TKIND_COCLASS};
  const char* names[] = {"Range", "IMeter", "IChannel", "Meter"};
  for (UINT i = 0; i < 4; ++i) {
    TYPEKIND kind = TKIND_MAX;
    EXPECT_EQ(library_->GetTypeInfoType(i, &kind), S_OK);
    EXPECT_EQ(kind, expected[i]) << i;
    BSTR name = nullptr;
    // A non-null start, here and for the context, proves that the call clears what a type has no
    // value for.
    BSTR doc = reinterpret_cast<BSTR>(1);
    DWORD context = 7;
    EXPECT_EQ(library_->GetDocumentation(static_cast<INT>(i), &name, &doc, &context, nullptr), S_OK);
    EXPECT_EQ(Name(name), names[i]);
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(context, 0u);
    EXPECT_EQ(TypeName(Info(i).get()), names[i]);
  }
  TYPEKIND kind = TKIND_MAX;
  // Four types make 3 the last valid index, so 4 is the first one out of range.
  EXPECT_EQ(library_->GetTypeInfoType(4, &kind), TYPE_E_ELEMENTNOTFOUND);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(library_->GetTypeInfo(4, &info), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(info, nullptr);
  // -1 is left out because it stands for the library itself, which makes -2 the first negative
  // index that names nothing.
  for (INT index : {4, -2, INT_MIN}) {
    BSTR name = nullptr;
    EXPECT_EQ(library_->GetDocumentation(index, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND) << index;
    EXPECT_EQ(name, nullptr);
  }
}

TEST_F(TypeLibraryObjects, DescribesTheLibraryItself) {
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(library_->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, kLibId);
  EXPECT_EQ(attr->lcid, 0x409u);
  EXPECT_EQ(attr->syskind, SYS_WIN64);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 2);
  EXPECT_EQ(attr->wLibFlags, 0) << "built in memory, not read from a file";
  // The attributes belong to the library until they are given back through it, so every check on
  // them has to come first.
  library_->ReleaseTLibAttr(attr);

  BSTR name = nullptr;
  BSTR doc = nullptr;
  BSTR helpFile = reinterpret_cast<BSTR>(1);
  // Index -1 asks for the library's own name and text. The context is passed as null, as a caller
  // may do for the parts it does not want.
  EXPECT_EQ(library_->GetDocumentation(-1, &name, &doc, nullptr, &helpFile), S_OK);
  EXPECT_EQ(Name(name), "Bench");
  EXPECT_EQ(Name(doc), "Bench instruments 1.2");
  EXPECT_EQ(helpFile, nullptr);
}

TEST_F(TypeLibraryObjects, FindsInterfacesAndClassesByGuid) {
  const struct {
    GUID guid;
    UINT index;
  } cases[] = {{kMeterIid, kMeter}, {kChannelIid, kChannel}, {kMeterClsid, kMeterClass}};
  for (const auto& c : cases) {
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(library_->GetTypeInfoOfGuid(c.guid, info.put()), S_OK);
    EXPECT_EQ(IndexOf(info.get()), c.index);
  }
  // The library's own identifier and the null one (an enumeration has no other) name no type.
  for (const GUID& guid : {kSpareIid, kLibId, GUID_NULL}) {
    // Starts non-null so that a failed lookup must be seen to clear it.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(library_->GetTypeInfoOfGuid(guid, &info), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(info, nullptr);
  }
}

TEST_F(TypeLibraryObjects, TypeAttributesFollowTheKind) {
  // A get and a put count as two functions, so IMeter has 5 although it has only 4 distinct names.
  // The one implemented type is IDispatch for an interface and the default interface for a class;
  // an enumeration has none and counts its 3 values as variables.
  const struct {
    UINT index;
    TYPEKIND kind;
    GUID guid;
    WORD funcs, vars, implTypes, flags;
  } cases[] = {
      {kRange, TKIND_ENUM, GUID_NULL, 0, 3, 0, 0},
      {kMeter, TKIND_DISPATCH, kMeterIid, 5, 0, 1, TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE},
      {kChannel, TKIND_DISPATCH, kChannelIid, 4, 0, 1, TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE},
      {kMeterClass, TKIND_COCLASS, kMeterClsid, 0, 0, 1, TYPEFLAG_FCANCREATE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    ComPtr<ITypeInfo> info = Info(c.index);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, c.kind);
    EXPECT_EQ(attr->guid, c.guid);
    // Types carry the library's locale, since the model gives them none of their own.
    EXPECT_EQ(attr->lcid, 0x409u);
    EXPECT_EQ(attr->cFuncs, c.funcs);
    EXPECT_EQ(attr->cVars, c.vars);
    EXPECT_EQ(attr->cImplTypes, c.implTypes);
    EXPECT_EQ(attr->wTypeFlags, c.flags);
    EXPECT_EQ(attr->memidConstructor, MEMBERID_NIL);
    EXPECT_EQ(attr->memidDestructor, MEMBERID_NIL);
    info->ReleaseTypeAttr(attr);
  }
}

TEST_F(TypeLibraryObjects, FunctionDescriptionsOfAMethodWithOptionalParameters) {
  ComPtr<ITypeInfo> meter = Info(kMeter);
  FUNCDESC* desc = nullptr;
  // Measure, by position; its DISPID of 4 is what memid reports below.
  ASSERT_EQ(meter->GetFuncDesc(1, &desc), S_OK);
  EXPECT_EQ(desc->memid, 4);
  EXPECT_EQ(desc->funckind, FUNC_DISPATCH);
  EXPECT_EQ(desc->invkind, INVOKE_FUNC);
  EXPECT_EQ(desc->elemdescFunc.tdesc.vt, VT_R8);
  EXPECT_EQ(desc->wFuncFlags, 0);
  ASSERT_EQ(desc->cParams, 3);
  const ELEMDESC* params = desc->lprgelemdescParam;
  EXPECT_EQ(params[0].tdesc.vt, VT_I4);
  EXPECT_EQ(params[0].paramdesc.wParamFlags, PARAMFLAG_FIN);
  // An optional parameter is expected to have all three flags: a caller that leaves it out can
  // then take the value from the description.
  const USHORT optional = PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT;
  EXPECT_EQ(params[1].tdesc.vt, VT_I4);
  ASSERT_EQ(params[1].paramdesc.wParamFlags, optional);
  ASSERT_NE(params[1].paramdesc.pparamdescex, nullptr);
  EXPECT_EQ(params[1].paramdesc.pparamdescex->cBytes, sizeof(PARAMDESCEX));
  EXPECT_EQ(params[1].paramdesc.pparamdescex->varDefaultValue.vt, VT_I4);
  // The model states no default, so the one offered is the zero of the type: 0 for I4 here, an
  // empty string for the BSTR below.
  EXPECT_EQ(params[1].paramdesc.pparamdescex->varDefaultValue.lVal, 0);
  EXPECT_EQ(params[2].tdesc.vt, VT_BSTR);
  ASSERT_EQ(params[2].paramdesc.wParamFlags, optional);
  ASSERT_NE(params[2].paramdesc.pparamdescex, nullptr);
  const VARIANT& label = params[2].paramdesc.pparamdescex->varDefaultValue;
  ASSERT_EQ(label.vt, VT_BSTR);
  // A null BSTR would also have length 0, so the pointer is checked on its own: the default must
  // be an allocated string.
  ASSERT_NE(label.bstrVal, nullptr);
  EXPECT_EQ(SysStringLen(label.bstrVal), 0u);
  // params and label point into the description, so it is released only after their last use.
  meter->ReleaseFuncDesc(desc);
}

TEST_F(TypeLibraryObjects, FunctionDescriptionsOfProperties) {
  ComPtr<ITypeInfo> meter = Info(kMeter);
  // Rows 2 and 3 share DISPID 0 and differ by kind: the get returns a BSTR and takes nothing,
  // while the put returns VOID and takes the new value as its one parameter.
  const struct {
    UINT index;
    MEMBERID memid;
    INVOKEKIND kind;
    VARTYPE result;
    SHORT params;
    WORD flags;
  } cases[] = {
      {0, 3, INVOKE_PROPERTYGET, VT_PTR, 1, 0},
      {2, 0, INVOKE_PROPERTYGET, VT_BSTR, 0, 0},
      {3, 0, INVOKE_PROPERTYPUT, VT_VOID, 1, 0},
      // The enumerator is for a language's for-each, not to be shown or called by name.
      {4, DISPID_NEWENUM, INVOKE_PROPERTYGET, VT_UNKNOWN, 0, FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    FUNCDESC* desc = nullptr;
    ASSERT_EQ(meter->GetFuncDesc(c.index, &desc), S_OK);
    EXPECT_EQ(desc->memid, c.memid);
    EXPECT_EQ(desc->invkind, c.kind);
    EXPECT_EQ(desc->funckind, FUNC_DISPATCH);
    EXPECT_EQ(desc->elemdescFunc.tdesc.vt, c.result);
    EXPECT_EQ(desc->cParams, c.params);
    EXPECT_EQ(desc->wFuncFlags, c.flags);
    // Without parameters there must be no array at all, not a pointer to an empty one.
    if (c.params == 0) {
      EXPECT_EQ(desc->lprgelemdescParam, nullptr);
    }
    for (SHORT p = 0; p < desc->cParams; ++p) {
      // The parameters of these functions are all required, so none may offer a default.
      EXPECT_EQ(desc->lprgelemdescParam[p].paramdesc.wParamFlags, PARAMFLAG_FIN);
      EXPECT_EQ(desc->lprgelemdescParam[p].paramdesc.pparamdescex, nullptr);
    }
    meter->ReleaseFuncDesc(desc);
  }
}

// A pointer to one of the library's interfaces resolves, through its reference, to that
// interface, in either direction of declaration.
TEST_F(TypeLibraryObjects, InterfacePointersResolveToTheirInterface) {
  // Covers a result and a parameter: Channel returns an IChannel, declared after its owner, and
  // Attach takes an IMeter, declared before it.
  const struct {
    UINT owner;
    UINT function;
    bool inParam;
    UINT target;
  } cases[] = {{kMeter, 0, false, kChannel}, {kChannel, 0, true, kMeter}};
  for (const auto& c : cases) {
    ComPtr<ITypeInfo> owner = Info(c.owner);
    FUNCDESC* desc = nullptr;
    ASSERT_EQ(owner->GetFuncDesc(c.function, &desc), S_OK);
    // Stays a reference because lptdesc leads to a second description, and both live only until
    // ReleaseFuncDesc.
    const TYPEDESC& type = c.inParam ? desc->lprgelemdescParam[0].tdesc : desc->elemdescFunc.tdesc;
    ASSERT_EQ(type.vt, VT_PTR);
    ASSERT_NE(type.lptdesc, nullptr);
    ASSERT_EQ(type.lptdesc->vt, VT_USERDEFINED);
    ComPtr<ITypeInfo> target;
    // The way to the interface is VT_PTR, then the inner VT_USERDEFINED, then its hreftype. The
    // handle has a meaning only for the type information that issued it, so the same owner is
    // asked to resolve it.
    ASSERT_EQ(owner->GetRefTypeInfo(type.lptdesc->hreftype, target.put()), S_OK);
    EXPECT_EQ(IndexOf(target.get()), c.target);
    owner->ReleaseFuncDesc(desc);
  }
}

// Left out, an optional argument of any type still has a well-formed default.
TEST_F(TypeLibraryObjects, OptionalVariantParameterHasADefaultThatClearsCleanly) {
  ComPtr<ITypeInfo> channel = Info(kChannel);
  FUNCDESC* desc = nullptr;
  // Reading, the third function of IChannel.
  ASSERT_EQ(channel->GetFuncDesc(2, &desc), S_OK);
  ASSERT_EQ(desc->cParams, 1);
  const PARAMDESC& param = desc->lprgelemdescParam[0].paramdesc;
  EXPECT_EQ(desc->lprgelemdescParam[0].tdesc.vt, VT_VARIANT);
  // The default flag is masked out because either answer is accepted for a VARIANT; only if the
  // flag is set must a default be there.
  EXPECT_EQ(param.wParamFlags & (PARAMFLAG_FIN | PARAMFLAG_FOPT), PARAMFLAG_FIN | PARAMFLAG_FOPT);
  if (param.wParamFlags & PARAMFLAG_FHASDEFAULT) {
    ASSERT_NE(param.pparamdescex, nullptr);
    // Has to start out as VT_EMPTY, since VariantCopy clears its destination before it writes.
    // Working on a copy leaves the description's own value to ReleaseFuncDesc.
    VARIANT copy{};
    EXPECT_EQ(VariantCopy(&copy, &param.pparamdescex->varDefaultValue), S_OK);
    EXPECT_EQ(VariantClear(&copy), S_OK);
  }
  channel->ReleaseFuncDesc(desc);
}

TEST_F(TypeLibraryObjects, OutOfRangeMembersAreNotFound) {
  ComPtr<ITypeInfo> range = Info(kRange);
  ComPtr<ITypeInfo> meter = Info(kMeter);
  ComPtr<ITypeInfo> meterClass = Info(kMeterClass);
  // 5 is one past IMeter's functions, and UINT_MAX would slip through a bound that adds one to the
  // index and wraps to 0. Index 0 is refused for the enumeration and the class, which have no
  // functions. The table holds raw pointers, kept valid by the three ComPtr objects above.
  const struct {
    ITypeInfo* info;
    UINT index;
  } funcs[] = {{meter.get(), 5}, {meter.get(), UINT_MAX}, {range.get(), 0}, {meterClass.get(), 0}};
  for (const auto& c : funcs) {
    FUNCDESC* desc = reinterpret_cast<FUNCDESC*>(1);
    EXPECT_EQ(c.info->GetFuncDesc(c.index, &desc), TYPE_E_ELEMENTNOTFOUND) << c.index;
    EXPECT_EQ(desc, nullptr);
  }
  // The mirror image: only the enumeration has variables, with 2 as the last valid index.
  const struct {
    ITypeInfo* info;
    UINT index;
  } vars[] = {{range.get(), 3}, {range.get(), UINT_MAX}, {meter.get(), 0}, {meterClass.get(), 0}};
  for (const auto& c : vars) {
    VARDESC* desc = reinterpret_cast<VARDESC*>(1);
    EXPECT_EQ(c.info->GetVarDesc(c.index, &desc), TYPE_E_ELEMENTNOTFOUND) << c.index;
    EXPECT_EQ(desc, nullptr);
  }
}

TEST_F(TypeLibraryObjects, EnumerationMembersAreNumberedConstants) {
  ComPtr<ITypeInfo> range = Info(kRange);
  const LONG values[] = {0, 5, -1};
  const char* names[] = {"RangeLow", "RangeHigh", "RangeAuto"};
  for (UINT i = 0; i < 3; ++i) {
    VARDESC* desc = nullptr;
    ASSERT_EQ(range->GetVarDesc(i, &desc), S_OK);
    // The ids run upward by position and have nothing to do with the values, which are 0, 5 and -1
    // here.
    EXPECT_EQ(desc->memid, kFirstEnumMember + static_cast<MEMBERID>(i));
    EXPECT_EQ(desc->varkind, VAR_CONST);
    EXPECT_EQ(desc->elemdescVar.tdesc.vt, VT_I4);
    ASSERT_NE(desc->lpvarValue, nullptr);
    EXPECT_EQ(desc->lpvarValue->vt, VT_I4);
    EXPECT_EQ(desc->lpvarValue->lVal, values[i]);
    BSTR name = nullptr;
    UINT count = 0;
    // Goes back from the id just reported to the name, so the numbering of GetVarDesc and that of
    // GetNames have to match.
    EXPECT_EQ(range->GetNames(desc->memid, &name, 1, &count), S_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Name(name), names[i]);
    range->ReleaseVarDesc(desc);
  }
}

TEST_F(TypeLibraryObjects, NamesAreTheMemberThenItsParameters) {
  ComPtr<ITypeInfo> meter = Info(kMeter);
  // max is the room in the caller's array: with 2, the four names of Measure are cut to the first
  // two and the call still succeeds. For DISPID 0 the put would have given "Name" and "Value", so
  // the single name shows that the get was chosen.
  const struct {
    MEMBERID memid;
    UINT max;
    std::vector<std::string> names;
  } cases[] = {
      {4, 8, {"Measure", "Range", "Samples", "Label"}},
      {4, 2, {"Measure", "Range"}},
      {3, 8, {"Channel", "Index"}},
      {0, 8, {"Name"}},  // the property get, listed before its put
  };
  for (const auto& c : cases) {
    BSTR names[8] = {};
    UINT count = 99;
    ASSERT_EQ(meter->GetNames(c.memid, names, c.max, &count), S_OK);
    ASSERT_EQ(count, c.names.size());
    // Name frees each string, so nothing is left over from the array.
    for (UINT i = 0; i < count; ++i) EXPECT_EQ(Name(names[i]), c.names[i]);
    // The array starts out null, so this shows that nothing was stored beyond the reported count.
    for (UINT i = count; i < 8; ++i) EXPECT_EQ(names[i], nullptr);
  }
}

// Member ids that name nothing, including those far below the enumeration numbering.
TEST_F(TypeLibraryObjects, NamesOfUnknownMembersAreNotFound) {
  // The enumeration's ids end at the base plus 2, so the base plus 3 is the first past them. For
  // INT_MIN and for -kFirstEnumMember - 1, subtracting the base does not fit a signed 32-bit
  // number; a lookup that works out a position has to check the range first.
  const struct {
    UINT type;
    MEMBERID memid;
  } cases[] = {
      {kMeter, 5},
      {kMeter, MEMBERID_NIL},
      {kMeter, kFirstEnumMember},
      {kRange, kFirstEnumMember - 1},
      {kRange, kFirstEnumMember + 3},
      {kRange, MEMBERID_NIL},
      {kRange, INT_MIN},
      {kRange, -kFirstEnumMember - 1},
      {kRange, INT_MAX},
      {kMeterClass, 0},
  };
  for (const auto& c : cases) {
    ComPtr<ITypeInfo> info = Info(c.type);
    BSTR name = nullptr;
    UINT count = 99;
    EXPECT_EQ(info->GetNames(c.memid, &name, 1, &count), TYPE_E_ELEMENTNOTFOUND) << c.type << " " << c.memid;
    // Set to 99 before the call, so 0 shows that the count is cleared on failure too.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(name, nullptr);
    if (c.memid == MEMBERID_NIL) continue;  // documents the type itself
    EXPECT_EQ(info->GetDocumentation(c.memid, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(name, nullptr);
  }
}

TEST_F(TypeLibraryObjects, IdsOfNamesIgnoreCaseAndNumberParametersByPosition) {
  ComPtr<ITypeInfo> meter = Info(kMeter);
  // The first name is the member and the rest are its parameters, in whatever order the caller
  // likes. Measure declares Range, Samples and Label as 0, 1 and 2, so label, SAMPLES, Range gives
  // 2, 1, 0. One unknown name fails the call, yet the names that were found still get their ids.
  // "Measur" and "Measures" rule out matching by prefix.
  const struct {
    std::vector<std::u16string> names;
    HRESULT status;
    std::vector<MEMBERID> ids;
  } cases[] = {
      {{u"measure"}, S_OK, {4}},
      {{u"MEASURE", u"label", u"SAMPLES", u"Range"}, S_OK, {4, 2, 1, 0}},
      {{u"Measure", u"Index"}, DISP_E_UNKNOWNNAME, {4, MEMBERID_NIL}},
      {{u"Measur"}, DISP_E_UNKNOWNNAME, {MEMBERID_NIL}},
      {{u"Measures"}, DISP_E_UNKNOWNNAME, {MEMBERID_NIL}},
      {{u"_newenum"}, S_OK, {DISPID_NEWENUM}},
      {{u"Range"}, DISP_E_UNKNOWNNAME, {MEMBERID_NIL}},  // a parameter is not a member
      {{u"M\u00e9asure"}, DISP_E_UNKNOWNNAME, {MEMBERID_NIL}},
  };
  for (const auto& c : cases) {
    // The call takes pointers to writable text, so it gets copies. They must not be resized once
    // their addresses are in names.
    std::vector<std::u16string> copies = c.names;
    std::vector<LPOLESTR> names;
    for (std::u16string& name : copies) names.push_back(name.data());
    // 12345 is no expected id, so an entry that was left unwritten shows up in the comparison.
    std::vector<MEMBERID> ids(names.size(), 12345);
    EXPECT_EQ(meter->GetIDsOfNames(names.data(), static_cast<UINT>(names.size()), ids.data()), c.status)
        << cvplat::ToUtf8(c.names[0]);
    EXPECT_EQ(ids, c.ids) << cvplat::ToUtf8(c.names[0]);
  }
  // Only interfaces have members to call.
  std::u16string name = u"RangeLow";
  LPOLESTR names[] = {name.data()};
  MEMBERID id = 12345;
  EXPECT_EQ(Info(kRange)->GetIDsOfNames(names, 1, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, MEMBERID_NIL);
}

TEST_F(TypeLibraryObjects, ImplementedTypes) {
  // An interface implements IDispatch, which this library does not describe.
  ComPtr<ITypeInfo> meter = Info(kMeter);
  HREFTYPE ref = 0;
  // The handle is given out although it leads nowhere; only resolving it, below, fails.
  ASSERT_EQ(meter->GetRefTypeOfImplType(0, &ref), S_OK);
  ITypeInfo* dispatch = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(meter->GetRefTypeInfo(ref, &dispatch), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(dispatch, nullptr);
  INT flags = -1;
  EXPECT_EQ(meter->GetImplTypeFlags(0, &flags), S_OK);
  EXPECT_EQ(flags, 0);

  // A class implements its default interface.
  ComPtr<ITypeInfo> meterClass = Info(kMeterClass);
  // Reuses ref, which now has to be resolved through meterClass because that is the object that
  // issued it.
  ASSERT_EQ(meterClass->GetRefTypeOfImplType(0, &ref), S_OK);
  ComPtr<ITypeInfo> implemented;
  ASSERT_EQ(meterClass->GetRefTypeInfo(ref, implemented.put()), S_OK);
  EXPECT_EQ(IndexOf(implemented.get()), kMeter);
  EXPECT_EQ(meterClass->GetImplTypeFlags(0, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);

  ComPtr<ITypeInfo> range = Info(kRange);
  // One implemented type makes index 1 the first bad one for the interface and the class; the
  // enumeration has none, so 0 already fails.
  const struct {
    ITypeInfo* info;
    UINT index;
  } missing[] = {{meter.get(), 1}, {meterClass.get(), 1}, {range.get(), 0}};
  for (const auto& c : missing) {
    EXPECT_EQ(c.info->GetRefTypeOfImplType(c.index, &ref), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(c.info->GetImplTypeFlags(c.index, &flags), TYPE_E_ELEMENTNOTFOUND);
  }
}

TEST_F(TypeLibraryObjects, FindsTypesAndMembersByName) {
  // A type's own name comes with MEMBERID_NIL, a member's name with its id. "name" yields a single
  // hit although a get and a put both carry it, and RANGEHIGH is the second value, hence the base
  // plus 1.
  const struct {
    std::u16string name;
    std::vector<UINT> types;
    std::vector<MEMBERID> ids;
  } cases[] = {
      {u"imeter", {kMeter}, {MEMBERID_NIL}},
      {u"name", {kMeter}, {0}},
      {u"RANGEHIGH", {kRange}, {kFirstEnumMember + 1}},
      {u"Nowhere", {}, {}},
  };
  for (const auto& c : cases) {
    // Both calls take a writable buffer, so they get a copy and not the table's own text.
    std::u16string name = c.name;
    // -1 is neither TRUE nor FALSE, so the comparison also shows that an answer was written.
    BOOL found = -1;
    EXPECT_EQ(library_->IsName(name.data(), 0, &found), S_OK);
    EXPECT_EQ(found, c.types.empty() ? FALSE : TRUE) << cvplat::ToUtf8(c.name);
    ITypeInfo* infos[4] = {};
    MEMBERID ids[4] = {};
    // On input the room in both arrays, on output the number of hits. Finding nothing is a success
    // with 0, not an error.
    USHORT count = 4;
    EXPECT_EQ(library_->FindName(name.data(), 0, infos, ids, &count), S_OK);
    ASSERT_EQ(count, c.types.size()) << cvplat::ToUtf8(c.name);
    for (USHORT i = 0; i < count; ++i) {
      EXPECT_EQ(IndexOf(infos[i]), c.types[i]);
      EXPECT_EQ(ids[i], c.ids[i]);
      // Each hit carries a reference that the caller must give up, or the library would stay alive
      // after the test.
      infos[i]->Release();
    }
  }
}

// Type information and the descriptions it handed out outlive the caller's library reference.
TEST_F(TypeLibraryObjects, TypeInformationKeepsItsLibraryAlive) {
  ComPtr<ITypeInfo> meter = Info(kMeter);
  FUNCDESC* desc = nullptr;
  ASSERT_EQ(meter->GetFuncDesc(1, &desc), S_OK);
  // From here on meter is what keeps the library alive.
  library_.reset();
  EXPECT_EQ(TypeName(meter.get()), "IMeter");
  ComPtr<ITypeLib> containing;
  UINT index = 99;
  ASSERT_EQ(meter->GetContainingTypeLib(containing.put(), &index), S_OK);
  EXPECT_EQ(index, kMeter);
  EXPECT_EQ(containing->GetTypeInfoCount(), 4u);
  // Lets go of the reference just obtained as well, so the description read next rests on meter
  // alone.
  containing.reset();
  EXPECT_EQ(desc->lprgelemdescParam[2].paramdesc.pparamdescex->varDefaultValue.vt, VT_BSTR);
  meter->ReleaseFuncDesc(desc);
  // Descriptions never released go with the type information.
  ASSERT_EQ(meter->GetFuncDesc(0, &desc), S_OK);
  VARDESC* var = nullptr;
  EXPECT_EQ(meter->GetVarDesc(0, &var), TYPE_E_ELEMENTNOTFOUND);
}

// ---------------------------------------------------------------------------------------------
// Files

// A 64-bit ELF file with one note segment holding the given notes.
std::string ElfWithNotes(const std::vector<testing_support::ElfNote>& notes) {
  return testing_support::NoteFileBytes(notes);
}

// Gives each test a scratch registry and a place for its files, and builds library files whose
// note carries the text form of a model. The registration tests extend it, since a registered
// library is later loaded from its file.
class TypeLibraryFiles : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& contents) {
    const std::string path = (registry_.folder() / name).string();
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before its path is handed out. Binary mode keeps the bytes of the notes as they are.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  std::string WriteLibrary(const std::string& name, const TypeLibModel& model) {
    return Write(name, ElfWithNotes({{cvplat::kTypeLibraryNoteType, cvplat::WriteTypeLibrary(model)}}));
  }
  // The converted path is a temporary that lives until the call returns, so its pointer must not
  // be kept.
  static HRESULT Load(const std::string& path, ComPtr<ITypeLib>* out) {
    return LoadTypeLib(cvplat::ToUtf16(path).c_str(), out->put());
  }

  // Destroyed after the body of each test has run, so objects a test loaded in its body are gone
  // by then.
  testing_support::ScratchRegistry registry_;
};

TEST_F(TypeLibraryFiles, LoadsTheDescriptionAFileCarries) {
  // Among other notes of the same owner, such as the version.
  const std::string version("\1\0\2\0\3\0\4\0", 8);
  // Neither the type nor the owner is enough by itself: the first note has a different type and
  // the second has the right type but another owner. Loading must pass over both and take the
  // third.
  const std::string path = Write(
      "bench.so", ElfWithNotes({{1, version},
                                {cvplat::kTypeLibraryNoteType, "not ours", "Other"},
                                {cvplat::kTypeLibraryNoteType, cvplat::WriteTypeLibrary(BenchModel())}}));
  ComPtr<ITypeLib> library;
  ASSERT_EQ(Load(path, &library), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, kLibId);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 2);
  // The same model built in memory reports 0 here; the flag tells that this one came from a file.
  EXPECT_EQ(attr->wLibFlags, LIBFLAG_FHASDISKIMAGE);
  library->ReleaseTLibAttr(attr);
  EXPECT_EQ(library->GetTypeInfoCount(), 4u);
  ComPtr<ITypeInfo> meter;
  ASSERT_EQ(library->GetTypeInfoOfGuid(kMeterIid, meter.put()), S_OK);
  BSTR names[4] = {};
  UINT count = 0;
  ASSERT_EQ(meter->GetNames(4, names, 4, &count), S_OK);
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(Name(names[0]), "Measure");
  // Name has already freed names[0], so the loop starts at 1.
  for (UINT i = 1; i < count; ++i) SysFreeString(names[i]);
}

TEST_F(TypeLibraryFiles, RefusesFilesWithoutAReadableDescription) {
  const std::string fifo = (registry_.folder() / "fifo").string();
  // Opening a FIFO to read waits until someone opens it to write, and nobody does here, so the
  // loader has to turn it away without waiting.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string good = cvplat::WriteTypeLibrary(BenchModel());
  // The status tells two situations apart. TYPE_E_CANTLOADLIBRARY means that no description was
  // found: no such file, not a regular ELF file, or no note of the right type and owner.
  // TYPE_E_INVDATAREAD means that the note was found but its text was refused, as when the last
  // newline is cut off or a NUL is added.
  const struct {
    const char* what;
    std::string path;
    HRESULT status;
  } cases[] = {
      {"missing file", (registry_.folder() / "missing.so").string(), TYPE_E_CANTLOADLIBRARY},
      {"not ELF", Write("text.so", good), TYPE_E_CANTLOADLIBRARY},
      {"empty file", Write("empty.so", ""), TYPE_E_CANTLOADLIBRARY},
      {"no notes", Write("bare.so", ElfWithNotes({})), TYPE_E_CANTLOADLIBRARY},
      {"version note only", Write("versioned.so", ElfWithNotes({{1, std::string(8, '\1')}})),
       TYPE_E_CANTLOADLIBRARY},
      {"another owner's note", Write("foreign.so", ElfWithNotes({{cvplat::kTypeLibraryNoteType, good, "Corvan"}})),
       TYPE_E_CANTLOADLIBRARY},
      {"truncated note", Write("cut.so", ElfWithNotes({{cvplat::kTypeLibraryNoteType, good}}).substr(0, 200)),
       TYPE_E_CANTLOADLIBRARY},
      {"directory", registry_.folder().string(), TYPE_E_CANTLOADLIBRARY},
      {"FIFO", fifo, TYPE_E_CANTLOADLIBRARY},
      {"malformed description",
       Write("bad.so", ElfWithNotes({{cvplat::kTypeLibraryNoteType, good.substr(0, good.size() - 1)}})),
       TYPE_E_INVDATAREAD},
      {"empty description", Write("blank.so", ElfWithNotes({{cvplat::kTypeLibraryNoteType, ""}})),
       TYPE_E_INVDATAREAD},
      {"description with a terminator",
       Write("nul.so", ElfWithNotes({{cvplat::kTypeLibraryNoteType, good + std::string(1, '\0')}})),
       TYPE_E_INVDATAREAD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Run aside, so that a reader waiting on the FIFO fails the test instead of hanging it.
    auto loading = std::async(std::launch::async, [&] {
      ComPtr<ITypeLib> library;
      const HRESULT status = Load(c.path, &library);
      return std::make_pair(status, library.get() == nullptr);
    });
    // Ten seconds is far more than reading a small file takes, so running out of time means that
    // the loader is stuck.
    if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "blocked";
      // Opening the other end lets a waiting reader go on, and closing it gives that reader the
      // end of the file, so the get below returns. With no reader the non-blocking open fails
      // instead of waiting, hence the check before closing.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    // Waits for the task to end, which it must do before c, captured by reference, moves on to the
    // next case.
    const auto [status, none] = loading.get();
    EXPECT_EQ(status, c.status);
    EXPECT_TRUE(none);
  }
  // A null path is reported as a bad argument, not as a file that cannot be loaded, and the result
  // is cleared all the same.
  ITypeLib* library = reinterpret_cast<ITypeLib*>(1);
  EXPECT_EQ(LoadTypeLib(nullptr, &library), E_INVALIDARG);
  EXPECT_EQ(library, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Registration

std::optional<std::string> ReadClasses(REGSAM view, const std::string& key, const char* name = nullptr) {
  // Reads one string under HKEY_CLASSES_ROOT in the given view; a null name means the key's
  // default value. No result means that the key or value is missing, while an empty string means
  // that it is there and empty, and the tests rely on the difference.
  Key handle;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | view, handle.out()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  char data[1024];
  // The room in bytes on input, the stored length on output. A value longer than the buffer makes
  // the query fail and so reads as missing.
  DWORD size = sizeof data;
  DWORD type = 0;
  if (RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << key;
  std::string value(data, size);
  // The stored length of a string usually includes its terminator; one is dropped so that the
  // value compares equal to ordinary text.
  if (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

// Tells only whether the key opens for reading, so it also answers for keys that have no default
// value, where ReadClasses returns nothing.
bool KeyExists(REGSAM view, const std::string& key) {
  Key handle;
  return RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | view, handle.out()) == ERROR_SUCCESS;
}

// Gives the names in the order the enumeration reports them, so comparing with a full list also
// shows that no other sub-key exists. A missing key gives an empty list, just like a key without
// sub-keys.
std::vector<std::string> SubKeyNames(REGSAM view, const std::string& key) {
  std::vector<std::string> names;
  Key handle;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | view, handle.out()) != ERROR_SUCCESS) {
    return names;
  }
  for (DWORD i = 0;; ++i) {
    char name[256];
    // Set again in each round, because the call replaces it with the length of the name it found.
    DWORD length = sizeof name;
    const LONG status = RegEnumKeyExA(handle, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(status, ERROR_SUCCESS);
    // Stops on any other error too: the index alone would never end the loop.
    if (status != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

const std::string kLib = "TypeLib\\" + cvplat::GuidToString(kLibId);

std::string InterfaceKey(const GUID& iid) { return "Interface\\" + cvplat::GuidToString(iid); }

class TypeLibraryRegistration : public TypeLibraryFiles {
 protected:
  // Writes the library's file and registers it there.
  std::string Register(const std::string& file, const TypeLibModel& model, const char16_t* helpDir = nullptr) {
    // The file is written first because a later LoadRegTypeLib follows the registered path and
    // reads the library from there.
    const std::string path = WriteLibrary(file, model);
    ComPtr<ITypeLib> library;
    // Builds the library from the model directly, so a failure to register is not mixed up with
    // one in reading the file.
    EXPECT_EQ(cvplat::CreateTypeLibrary(model, path, library.put()), S_OK);
    EXPECT_EQ(RegisterTypeLib(library.get(), cvplat::ToUtf16(path).c_str(), helpDir), S_OK);
    return path;
  }
  // Turns the path lookup into a value: the path on success, nothing on failure, with the exact
  // status passed back through the pointer. It also checks that a failed lookup clears the
  // caller's string.
  static std::optional<std::string> Query(const GUID& libid, WORD major, WORD minor, LCID lcid,
                                          HRESULT* status) {
    BSTR path = reinterpret_cast<BSTR>(1);
    *status = QueryPathOfRegTypeLib(libid, major, minor, lcid, &path);
    if (FAILED(*status)) {
      EXPECT_EQ(path, nullptr);
      return std::nullopt;
    }
    // The path belongs to the caller, and Name frees it after the conversion.
    return Name(path);
  }
};

TEST_F(TypeLibraryRegistration, WritesTheLibraryInBothViewsAndItsInterfacesInTheNativeOne) {
  TypeLibModel model = BenchModel();
  model.major = 2;
  model.minor = 10;  // versions are written in hex
  const std::string path = Register("bench.so", model, u"/opt/bench/help");
  // 2.10 becomes "2.a". Read as hex, a decimal "2.10" would mean minor version 16.
  const std::string version = kLib + "\\2.a";
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    SCOPED_TRACE(view);
    EXPECT_EQ(ReadClasses(view, version), "Bench");
    EXPECT_EQ(ReadClasses(view, version + "\\409\\win64"), path);
    EXPECT_EQ(ReadClasses(view, version + "\\FLAGS"), "0");
    EXPECT_EQ(ReadClasses(view, version + "\\HELPDIR"), "/opt/bench/help");
    // Exact lists of sub-keys, so a key too many fails as surely as one that is missing.
    EXPECT_EQ(SubKeyNames(view, kLib), std::vector<std::string>{"2.a"});
    EXPECT_EQ(SubKeyNames(view, version), (std::vector<std::string>{"409", "FLAGS", "HELPDIR"}));
    EXPECT_EQ(SubKeyNames(view, version + "\\409"), std::vector<std::string>{"win64"});
  }
  const struct {
    GUID iid;
    const char* name;
  } interfaces[] = {{kMeterIid, "IMeter"}, {kChannelIid, "IChannel"}};
  for (const auto& itf : interfaces) {
    const std::string key = InterfaceKey(itf.iid);
    SCOPED_TRACE(key);
    EXPECT_EQ(ReadClasses(KEY_WOW64_64KEY, key), itf.name);
    EXPECT_EQ(ReadClasses(KEY_WOW64_64KEY, key + "\\ProxyStubClsid"), "{00020424-0000-0000-C000-000000000046}");
    EXPECT_EQ(ReadClasses(KEY_WOW64_64KEY, key + "\\ProxyStubClsid32"), "{00020424-0000-0000-C000-000000000046}");
    EXPECT_EQ(ReadClasses(KEY_WOW64_64KEY, key + "\\TypeLib"), cvplat::GuidToString(kLibId));
    // The interface records the library's version beside its identifier; unregistering one version
    // depends on it to tell whose interface this is.
    EXPECT_EQ(ReadClasses(KEY_WOW64_64KEY, key + "\\TypeLib", "Version"), "2.a");
    EXPECT_EQ(SubKeyNames(KEY_WOW64_64KEY, key),
              (std::vector<std::string>{"ProxyStubClsid", "ProxyStubClsid32", "TypeLib"}));
    // Only the library's own keys appear in both views; its interfaces must not show up in the
    // 32-bit one.
    EXPECT_FALSE(KeyExists(KEY_WOW64_32KEY, key));
  }
  // Enumerations and classes are not interfaces.
  EXPECT_EQ(SubKeyNames(KEY_WOW64_64KEY, "Interface").size(), 2u);
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, "CLSID\\" + cvplat::GuidToString(kMeterClsid)));

  // No help folder is an empty one.
  TypeLibModel other = SmallModel(kOtherLibId, 1, 0, 0, {});
  Register("other.so", other);
  // The key must exist with an empty value: ReadClasses would return nothing for a missing one,
  // and that does not equal "".
  EXPECT_EQ(ReadClasses(KEY_WOW64_64KEY, "TypeLib\\" + cvplat::GuidToString(kOtherLibId) + "\\1.0\\HELPDIR"), "");
}

TEST_F(TypeLibraryRegistration, ChoosesTheHighestMinorVersionOfTheSameMajor) {
  // Minor versions 0, 3, 15 and 16 under major 1, so that comparing numbers and comparing their
  // hex spellings lead to different winners. Major 0x10 does the same for a two-digit major.
  const struct {
    WORD major, minor;
  } registered[] = {{1, 0}, {1, 3}, {1, 0xF}, {1, 0x10}, {2, 0}, {0x10, 1}};
  for (const auto& r : registered) {
    // File names use decimal, so version 1.0x10 lives in v1_16.so; the expected names below follow
    // that.
    Register("v" + std::to_string(r.major) + "_" + std::to_string(r.minor) + ".so",
             SmallModel(kLibId, r.major, r.minor, 0, {}));
  }
  const std::string folder = registry_.folder().string() + "/";
  // The minor asked for is a lower bound and the major must match exactly. Asking for 1.4 gives
  // 1.16, the highest, and not the nearest; 1.17 is above all of them and fails. Major 0 is no
  // wildcard, and 3 does not fall back to 2.
  const struct {
    WORD major, minor;
    HRESULT status;
    const char* file;
  } cases[] = {
      {1, 0, S_OK, "v1_16.so"},  // 0x10 is above 0xF, although "10" sorts before "f"
      {1, 4, S_OK, "v1_16.so"},
      {1, 0x10, S_OK, "v1_16.so"},
      {1, 0x11, TYPE_E_LIBNOTREGISTERED, nullptr},
      {2, 0, S_OK, "v2_0.so"},
      {2, 1, TYPE_E_LIBNOTREGISTERED, nullptr},
      {0x10, 0, S_OK, "v16_1.so"},
      {0, 0, TYPE_E_LIBNOTREGISTERED, nullptr},
      {3, 0, TYPE_E_LIBNOTREGISTERED, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    HRESULT status = E_FAIL;
    // The libraries are registered under locale 0, so each of these lookups also depends on the
    // fallback to the neutral locale.
    const auto path = Query(kLibId, c.major, c.minor, 0x409, &status);
    EXPECT_EQ(status, c.status);
    if (c.file) {
      EXPECT_EQ(path, folder + c.file);
    }
    ComPtr<ITypeLib> library;
    // Goes further than the path: the library is loaded from the chosen file, and its own
    // attributes must bear out the choice.
    EXPECT_EQ(LoadRegTypeLib(kLibId, c.major, c.minor, 0x409, library.put()), c.status);
    if (!c.file) continue;
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attr), S_OK);
    EXPECT_GE(attr->wMinorVerNum, c.minor);
    EXPECT_EQ(attr->wMajorVerNum, c.major);
    library->ReleaseTLibAttr(attr);
  }
  HRESULT status = E_FAIL;
  EXPECT_EQ(Query(kOtherLibId, 1, 0, 0, &status), std::nullopt);
  EXPECT_EQ(status, TYPE_E_LIBNOTREGISTERED);
}

// The locale asked for, then its language alone, then the neutral one, then any registered.
TEST_F(TypeLibraryRegistration, FallsBackFromTheLocaleToItsLanguageToNeutral) {
  // The low ten bits of a locale are its language: 0x409 and 0x809 both give 0x9, and 0x407 gives
  // 0x7. With 0, 0x9 and 0x409 registered, asking for 0x809 finds 0x9, while 0x407 finds neither
  // itself nor 0x7 and takes 0. With 0x9 alone, 0x407 gets it as the last resort.
  const struct {
    std::vector<LCID> registered;
    LCID asked;
    HRESULT status;
    LCID chosen;
  } cases[] = {
      {{0x409}, 0x409, S_OK, 0x409},
      {{0x409}, 0x809, S_OK, 0x409},
      {{0x409}, 0, S_OK, 0x409},
      {{0x9}, 0x409, S_OK, 0x9},
      {{0x9}, 0x809, S_OK, 0x9},
      {{0x9}, 0x407, S_OK, 0x9},
      {{0}, 0x407, S_OK, 0},
      {{0, 0x9, 0x409}, 0x409, S_OK, 0x409},
      {{0, 0x9, 0x409}, 0x809, S_OK, 0x9},
      {{0, 0x9, 0x409}, 0x407, S_OK, 0},
      {{0, 0x409}, 0x409, S_OK, 0x409},
      {{0x409, 0}, 0x809, S_OK, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "asked 0x" << std::hex << c.asked);
    // Each case needs a registry without the locales of the case before. The files still go to the
    // fixture's folder, which is why the expected path is built from registry_ and not from fresh.
    testing_support::ScratchRegistry fresh;
    // The name carries the locale in decimal, so 0x409 is lcid1033.so, and the path found tells
    // which locale was chosen.
    for (LCID lcid : c.registered) Register("lcid" + std::to_string(lcid) + ".so", SmallModel(kLibId, 1, 0, lcid, {}));
    HRESULT status = E_FAIL;
    const auto path = Query(kLibId, 1, 0, c.asked, &status);
    EXPECT_EQ(status, c.status);
    if (SUCCEEDED(c.status)) {
      EXPECT_EQ(path, registry_.folder().string() + "/lcid" + std::to_string(c.chosen) + ".so");
    }
  }
}

TEST_F(TypeLibraryRegistration, UnregisteringRemovesTheVersionTheLibraryAndItsInterfaces) {
  Register("bench.so", BenchModel());
  // Version and locale must be those of BenchModel: 1.2 and 0x409.
  ASSERT_EQ(UnRegisterTypeLib(kLibId, 1, 2, 0x409, SYS_WIN64), S_OK);
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    EXPECT_FALSE(KeyExists(view, kLib)) << view;
    // The parent that all libraries share must stay, even when the last library under it is gone.
    EXPECT_TRUE(KeyExists(view, "TypeLib")) << view;
  }
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, InterfaceKey(kMeterIid)));
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, InterfaceKey(kChannelIid)));
  ComPtr<ITypeLib> library;
  EXPECT_EQ(LoadRegTypeLib(kLibId, 1, 2, 0x409, library.put()), TYPE_E_LIBNOTREGISTERED);
  // Unregistering twice fails with a registry error, a different status from the one that loading
  // gives for the same missing library.
  EXPECT_EQ(UnRegisterTypeLib(kLibId, 1, 2, 0x409, SYS_WIN64), TYPE_E_REGISTRYACCESS);
}

// Unregistering one version leaves the others, with the interfaces they describe, registered.
TEST_F(TypeLibraryRegistration, UnregisteringOneVersionLeavesTheOthers) {
  Register("v1_0.so", SmallModel(kLibId, 1, 0, 0, {{"IMeter", kMeterIid}, {"IShared", kSpareIid}}));
  const std::string newer =
      Register("v1_2.so", SmallModel(kLibId, 1, 2, 0, {{"IChannel", kChannelIid}, {"IShared", kSpareIid}}));
  // Only version 1.0 goes. Its own interface IMeter goes with it, while IShared stays because its
  // key now names 1.2.
  ASSERT_EQ(UnRegisterTypeLib(kLibId, 1, 0, 0, SYS_WIN64), S_OK);
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    EXPECT_EQ(SubKeyNames(view, kLib), std::vector<std::string>{"1.2"}) << view;
  }
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, InterfaceKey(kMeterIid)));
  EXPECT_EQ(ReadClasses(KEY_WOW64_64KEY, InterfaceKey(kChannelIid)), "IChannel");
  // Version 1.2 registered the shared interface last; it is 1.2's now.
  EXPECT_EQ(ReadClasses(KEY_WOW64_64KEY, InterfaceKey(kSpareIid) + "\\TypeLib", "Version"), "1.2");
  HRESULT status = E_FAIL;
  // The request for 1.0 still succeeds: the remaining 1.2 meets it as a higher minor version of
  // the same major.
  EXPECT_EQ(Query(kLibId, 1, 0, 0, &status), newer);

  // This was the last version, so the library's key goes too, and with it the shared interface
  // that was spared before.
  ASSERT_EQ(UnRegisterTypeLib(kLibId, 1, 2, 0, SYS_WIN64), S_OK);
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, kLib));
  EXPECT_FALSE(KeyExists(KEY_WOW64_32KEY, kLib));
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, InterfaceKey(kChannelIid)));
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, InterfaceKey(kSpareIid)));
}

TEST_F(TypeLibraryRegistration, UnregisteringLeavesAnInterfaceAnotherLibraryClaimed) {
  // The order counts: the second registration overwrites the TypeLib entry of IShared, which makes
  // the interface belong to the other library.
  Register("first.so", SmallModel(kLibId, 1, 0, 0, {{"IMeter", kMeterIid}, {"IShared", kSpareIid}}));
  Register("second.so", SmallModel(kOtherLibId, 1, 0, 0, {{"IShared", kSpareIid}}));
  ASSERT_EQ(UnRegisterTypeLib(kLibId, 1, 0, 0, SYS_WIN64), S_OK);
  EXPECT_FALSE(KeyExists(KEY_WOW64_64KEY, InterfaceKey(kMeterIid)));
  EXPECT_EQ(ReadClasses(KEY_WOW64_64KEY, InterfaceKey(kSpareIid) + "\\TypeLib"), cvplat::GuidToString(kOtherLibId));
  EXPECT_TRUE(KeyExists(KEY_WOW64_64KEY, "TypeLib\\" + cvplat::GuidToString(kOtherLibId) + "\\1.0"));
}

TEST_F(TypeLibraryRegistration, UnregisteringWhatIsNotRegisteredFails) {
  // Nothing has been registered yet, so there is not even a key for the library.
  EXPECT_EQ(UnRegisterTypeLib(kLibId, 1, 0, 0, SYS_WIN64), TYPE_E_REGISTRYACCESS);
  Register("bench.so", BenchModel());
  // Unlike a lookup, unregistering wants the exact version: a request for 1.0 would be answered by
  // 1.2, but removing 1.0 must fail. The rows miss by a lower minor, a higher minor, the major and
  // the library identifier.
  const struct {
    GUID libid;
    WORD major, minor;
  } cases[] = {{kLibId, 1, 0}, {kLibId, 1, 3}, {kLibId, 2, 2}, {kOtherLibId, 1, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(UnRegisterTypeLib(c.libid, c.major, c.minor, 0x409, SYS_WIN64), TYPE_E_REGISTRYACCESS);
  }
  // The refused calls must not have removed anything, neither the library nor its interfaces.
  EXPECT_EQ(ReadClasses(KEY_WOW64_32KEY, kLib + "\\1.2"), "Bench");
  EXPECT_EQ(ReadClasses(KEY_WOW64_64KEY, InterfaceKey(kMeterIid)), "IMeter");
}

// ---------------------------------------------------------------------------------------------
// RegEnumKeyExA, which finding registered versions relies on

class EnumKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    // Created out of order and in mixed case, so that neither the order of creation nor plain byte
    // order gives the expected list.
    for (const char* name : {"beta", "Alpha", "gamma10", "GAMMA2", "delta"}) {
      Key key;
      ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("Software\\Enum\\" + std::string(name)).c_str(), 0, nullptr, 0,
                                KEY_WRITE, nullptr, key.out(), nullptr),
                ERROR_SUCCESS);
    }
    // Opened for reading once all the keys exist, and shared by the tests as the key to list.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Enum", 0, KEY_READ, parent_.out()), ERROR_SUCCESS);
  }
  // Declared before parent_, so it is destroyed after it and the open key is gone before the
  // registry it belongs to.
  testing_support::ScratchRegistry registry_;
  Key parent_;
};

TEST_F(EnumKeys, NamesSubKeysInOrderWithoutRegardToCaseAsSpelled) {
  std::vector<std::string> names;
  LONG status = ERROR_SUCCESS;
  DWORD index = 0;
  for (;; ++index) {
    char name[64];
    DWORD length = sizeof name;
    status = RegEnumKeyExA(parent_, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    // The reported length leaves out the terminator, yet the terminator is written.
    EXPECT_EQ(std::strlen(name), length);
    names.emplace_back(name, length);
  }
  EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
  // Byte order would put GAMMA2 before beta. Digits compare as characters, not as numbers, so
  // gamma10 comes before GAMMA2.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "delta", "gamma10", "GAMMA2"}));
  char name[64];
  DWORD length = sizeof name;
  // An index far past the end gives the same answer as the first one past it.
  EXPECT_EQ(RegEnumKeyExA(parent_, 1000, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(EnumKeys, AShortBufferAsksForMore) {
  // "gamma10" is the fourth: seven characters and the terminator.
  const struct {
    // The room offered, terminator included: 7 holds the letters of "gamma10" but not its
    // terminator and must be refused, while 8 is just enough.
    DWORD buffer;
    LONG status;
  } cases[] = {{0, ERROR_MORE_DATA}, {1, ERROR_MORE_DATA}, {7, ERROR_MORE_DATA}, {8, ERROR_SUCCESS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buffer);
    char name[16];
    // A filler that occurs in no key name, so a byte written where none should be can be seen.
    std::memset(name, '#', sizeof name);
    DWORD length = c.buffer;
    EXPECT_EQ(RegEnumKeyExA(parent_, 3, name, &length, nullptr, nullptr, nullptr, nullptr), c.status);
    if (c.status == ERROR_SUCCESS) {
      EXPECT_EQ(length, 7u);
      EXPECT_STREQ(name, "gamma10");
    } else {
      // On failure the length is what a caller has to offer, 8 with the terminator; on success it
      // is 7, without it.
      EXPECT_EQ(length, 8u);
      // The first byte after the offered room. For a room of 0 this is name[0], so nothing at all
      // may be written.
      EXPECT_EQ(name[c.buffer], '#') << "nothing written past the buffer";
    }
  }
  DWORD length = 16;
  EXPECT_EQ(RegEnumKeyExA(parent_, 0, nullptr, &length, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  char name[16];
  EXPECT_EQ(RegEnumKeyExA(parent_, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  // A key opened only to write values cannot list its sub-keys.
  Key writeOnly;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Enum", 0, KEY_SET_VALUE, writeOnly.out()), ERROR_SUCCESS);
  // Name buffer and index are fine here, so the refusal comes from the access rights the key was
  // opened with.
  EXPECT_EQ(RegEnumKeyExA(writeOnly, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
}

}  // namespace
