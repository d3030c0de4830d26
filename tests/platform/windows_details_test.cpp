// Details of the Windows facilities that callers still run into: what a copy, a conversion, an
// error record, a ProgID lookup or a registry call does at the edges of its arguments. One row per
// behaviour, each on a scratch registry of its own.
#include <gtest/gtest.h>
#include <platform/bstr.h>
#include <platform/com_ptr.h>
#include <platform/errorinfo.h>
#include <platform/guid.h>
#include <platform/registry.h>
#include <platform/runtime.h>
#include <platform/variant.h>

#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/scoped_key.h"
#include "support/scratch_registry.h"

namespace {

using cvplat::ComPtr;
using testing_support::Key;
using testing_support::ScratchRegistry;

using Check = void (*)(ScratchRegistry& registry);

// One parameter of the suite: a behaviour to check and the name it runs under. The check is a
// plain function pointer, so a row carries no state, and whatever it needs from the registry comes
// in through the ScratchRegistry argument.
struct Row {
  // Becomes part of the gtest test name, so it has to be unique in kRows and hold only letters,
  // digits and underscores.
  const char* label;
  Check check;
};
// gtest finds this overload by argument-dependent lookup. Without it, a failing row would be
// printed as the raw bytes of its two pointers.
void PrintTo(const Row& row, std::ostream* out) { *out << row.label; }

// The two ids differ only in the last digit of the first field (21 and 22), so a comparison has to
// look at the whole GUID to tell them apart.
constexpr GUID kClass = {0x5E0C7A21, 0x3B94, 0x4D6F, {0x9A, 0x18, 0x2C, 0x71, 0xE4, 0x05, 0xB8, 0x3D}};
constexpr GUID kOtherClass = {0x5E0C7A22, 0x3B94, 0x4D6F, {0x9A, 0x18, 0x2C, 0x71, 0xE4, 0x05, 0xB8, 0x3D}};

// Sets the type tag only. A caller that wants a payload stores it in the matching union member
// afterwards.
VARIANT Holding(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}

// ---- variants ----

void CopyOfNullStringIsEmptyString(ScratchRegistry&) {
  VARIANT src = Holding(VT_BSTR);
  VARIANT dest = Holding(VT_EMPTY);
  ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
  EXPECT_EQ(dest.vt, VT_BSTR);
  // SysStringLen also gives 0 for a null BSTR, so this check is what tells an allocated empty
  // string from a copied null. It must be fatal, because bstrVal[0] is read below.
  ASSERT_NE(dest.bstrVal, nullptr);
  EXPECT_EQ(SysStringLen(dest.bstrVal), 0u);
  EXPECT_EQ(dest.bstrVal[0], u'\0');
  EXPECT_EQ(VariantClear(&dest), S_OK);
}

// One VariantChangeType call and its outcome. The value is compared only when status is S_OK, so
// failing rows put 0 there. Copying a row copies the VARIANT's pointers and not what they point
// to.
struct Conversion {
  const char* label;
  VARIANT src;
  VARTYPE vt;
  HRESULT status;
  LONGLONG value;  // the result read as the integer kind asked for
};

// Widens to 64 bits by the signedness of the kind, which keeps equal bit patterns apart:
// 0xFFFFFFFF reads as -1 from VT_I4 but as 4294967295 from VT_UI4 or VT_UINT. Another kind fails
// the test instead of reading the wrong union member.
LONGLONG IntegerOf(const VARIANT& v) {
  switch (v.vt) {
    case VT_I4:
      return v.lVal;
    case VT_UI4:
      return v.ulVal;
    case VT_UINT:
      return v.uintVal;
    default:
      ADD_FAILURE() << "kind " << v.vt;
      return 0;
  }
}

// Runs each row with non-fatal checks, so one bad row doesn't hide the ones after it. The sources
// are not cleared here; a caller that puts strings in its rows frees them once this returns.
void ExpectConversions(const std::vector<Conversion>& cases) {
  for (const Conversion& c : cases) {
    // VT_R8 is a kind that no row converts to, so a failed call that touched the tag or the 99.0
    // shows up. It also owns no memory, so overwriting it leaks nothing.
    VARIANT dest = Holding(VT_R8);
    dest.dblVal = 99.0;
    EXPECT_EQ(VariantChangeType(&dest, &c.src, 0, c.vt), c.status) << c.label;
    if (c.status == S_OK) {
      EXPECT_EQ(dest.vt, c.vt) << c.label;
      EXPECT_EQ(IntegerOf(dest), c.value) << c.label;
    } else {
      EXPECT_EQ(dest.vt, VT_R8) << c.label << ": a failed change leaves dest alone";
      EXPECT_EQ(dest.dblVal, 99.0) << c.label;
    }
  }
}

// Builds an integer variant by narrowing x to the member that vt selects. 0xFFFFFFFF passed for
// VT_UI4 arrives as 4294967295 and is stored with all 32 bits set.
VARIANT Integer(VARTYPE vt, LONGLONG x) {
  VARIANT v = Holding(vt);
  switch (vt) {
    case VT_I2:
      v.iVal = static_cast<SHORT>(x);
      break;
    case VT_I4:
      v.lVal = static_cast<LONG>(x);
      break;
    case VT_UI4:
      v.ulVal = static_cast<ULONG>(x);
      break;
    case VT_UINT:
      v.uintVal = static_cast<UINT>(x);
      break;
    case VT_UI8:
      v.ullVal = static_cast<ULONGLONG>(x);
      break;
    default:
      ADD_FAILURE() << "kind " << vt;
  }
  return v;
}

// Between VT_I4 and the unsigned 32-bit kinds the bits are kept and only their reading changes:
// 0x80000000 is 2147483648 as a UINT and comes out as -2147483648. The last two rows show that
// this is limited to those pairs, since -1 from VT_I2 and 4294967295 from VT_UI8 both overflow.
void I4AndUnsigned32BitKindsTradeBits(ScratchRegistry&) {
  ULONG allBits = 0xFFFFFFFF;
  VARIANT byReference = Holding(VT_UI4 | VT_BYREF);
  // The row copies this pointer and not the number, so allBits has to stay alive until
  // ExpectConversions returns.
  byReference.byref = &allBits;
  constexpr LONGLONG kMin = std::numeric_limits<LONG>::min();
  ExpectConversions({
      {"UI4 all bits to I4", Integer(VT_UI4, 0xFFFFFFFF), VT_I4, S_OK, -1},
      {"UI4 by reference to I4", byReference, VT_I4, S_OK, -1},
      {"UINT 2^31 to I4", Integer(VT_UINT, 0x80000000), VT_I4, S_OK, kMin},
      {"I4 -1 to UI4", Integer(VT_I4, -1), VT_UI4, S_OK, 0xFFFFFFFF},
      {"I4 min to UINT", Integer(VT_I4, kMin), VT_UINT, S_OK, 0x80000000},
      // Other kinds keep their range checks.
      {"I2 -1 to UI4", Integer(VT_I2, -1), VT_UI4, DISP_E_OVERFLOW, 0},
      {"UI8 all low bits to I4", Integer(VT_UI8, 0xFFFFFFFF), VT_I4, DISP_E_OVERFLOW, 0},
  });
}

void ReferenceToNoVariantIsATypeMismatch(ScratchRegistry&) {
  VARIANT src = Holding(VT_VARIANT | VT_BYREF);
  src.pvarVal = nullptr;
  ExpectConversions({{"VARIANT ref to null", src, VT_I4, DISP_E_TYPEMISMATCH, 0}});
}

// Allocates a BSTR that the caller must release with VariantClear. The length is passed explicitly
// because a string_view need not end in a null character.
VARIANT Text(std::u16string_view text) {
  VARIANT v = Holding(VT_BSTR);
  v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return v;
}

void NumbersTakeNoBreakSpacesAndBlanksAfterTheSign(ScratchRegistry&) {
  std::vector<Conversion> cases = {
      {"no-break space before", Text(u"\u00A012"), VT_I4, S_OK, 12},
      {"blank after minus", Text(u"- 12"), VT_I4, S_OK, -12},
      {"tab after plus", Text(u"+\t7"), VT_I4, S_OK, 7},
      {"no-break spaces around the sign", Text(u"\u00A0-\u00A03"), VT_I4, S_OK, -3},
      {"blanks on both sides of the sign", Text(u" - 5 "), VT_I4, S_OK, -5},
      {"blank sign", Text(u"- "), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"two signs", Text(u"- -12"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"signs on both ends", Text(u"- 12-"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"blank between digits", Text(u"- 1 2"), VT_I4, DISP_E_TYPEMISMATCH, 0},
  };
  ExpectConversions(cases);
  // Each BSTR is held by one row of the vector, so clearing the rows frees each string once.
  for (Conversion& c : cases) VariantClear(&c.src);

  // The blank after the sign is accepted for a floating-point target too, not just for integers.
  // The result is a VT_R8, so dest needs no clearing.
  VARIANT real = Text(u"- 1.5");
  VARIANT dest = Holding(VT_EMPTY);
  EXPECT_EQ(VariantChangeType(&dest, &real, 0, VT_R8), S_OK);
  EXPECT_EQ(dest.dblVal, -1.5);
  VariantClear(&real);
}

// ---- error records ----

void ErrorRecordCallsWantTheirReservedArgumentZero(ScratchRegistry&) {
  // The error record belongs to the thread, not to the scratch registry, so one left by earlier
  // code has to be dropped first. Otherwise the S_FALSE check below could pick it up.
  ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
  ComPtr<ICreateErrorInfo> created;
  ASSERT_EQ(CreateErrorInfo(created.put()), S_OK);
  const ComPtr<IErrorInfo> record = created.As<IErrorInfo>();

  EXPECT_EQ(SetErrorInfo(1, record.get()), E_INVALIDARG);
  ComPtr<IErrorInfo> taken;
  EXPECT_EQ(GetErrorInfo(0, taken.put()), S_FALSE) << "the refused record was not kept";

  // A successful GetErrorInfo takes the record off the thread. The refused read must therefore
  // come before the good one, which then returns the same object and so proves that the record was
  // still there.
  ASSERT_EQ(SetErrorInfo(0, record.get()), S_OK);
  EXPECT_EQ(GetErrorInfo(1, taken.put()), E_INVALIDARG);
  EXPECT_EQ(taken.get(), nullptr);
  ASSERT_EQ(GetErrorInfo(0, taken.put()), S_OK) << "a refused read leaves the record in place";
  EXPECT_EQ(taken.get(), record.get());
}

// ---- ProgIDs ----

void ProgIdOfAClassNeedsSomewhereToPutIt(ScratchRegistry&) {
  // Nothing is registered for kClass in this row, so E_INVALIDARG shows that the missing result
  // pointer is reported ahead of the failed lookup.
  EXPECT_EQ(ProgIDFromCLSID(kClass, nullptr), E_INVALIDARG);
}

// Writes the default value of a key below SOFTWARE\Classes, which is where a ProgID's CLSID and
// CurVer subkeys keep their data. The null argument is the value name.
void SetClassesString(ScratchRegistry& registry, const std::string& key, const std::string& value) {
  registry.SetString(0, ("SOFTWARE\\Classes\\" + key).c_str(), nullptr, value);
}

void ClassOfProgIdFollowsCurVerAndIsNullOnFailure(ScratchRegistry& registry) {
  const std::string guid = cvplat::GuidToString(kClass);
  // Version-independent ProgID with no CLSID key: the class of the version CurVer names.
  SetClassesString(registry, "Zel.Details\\CurVer", "Zel.Details.2");
  SetClassesString(registry, "Zel.Details.2\\CLSID", guid);
  // A CLSID key of its own wins over CurVer.
  SetClassesString(registry, "Zel.Own\\CLSID", cvplat::GuidToString(kOtherClass));
  SetClassesString(registry, "Zel.Own\\CurVer", "Zel.Details.2");
  // Zel.Dangling.1 is never written, so following CurVer ends at a ProgID that has no class.
  SetClassesString(registry, "Zel.Dangling\\CurVer", "Zel.Dangling.1");
  SetClassesString(registry, "Zel.Garbled\\CLSID", "{not a class}");

  struct Case {
    const char* label;
    const char16_t* progId;
    HRESULT status;
    GUID clsid;
  };
  const Case cases[] = {
      {"through CurVer", u"Zel.Details", S_OK, kClass},
      {"through CurVer, any case", u"zel.details", S_OK, kClass},
      {"versioned", u"Zel.Details.2", S_OK, kClass},
      {"own CLSID first", u"Zel.Own", S_OK, kOtherClass},
      {"CurVer to nothing", u"Zel.Dangling", CO_E_CLASSSTRING, GUID_NULL},
      {"CLSID no class", u"Zel.Garbled", CO_E_CLASSSTRING, GUID_NULL},
      {"not registered", u"Zel.Missing", CO_E_CLASSSTRING, GUID_NULL},
  };
  for (const Case& c : cases) {
    // Starts as a real class id, so the failing rows pass only if the call itself writes
    // GUID_NULL.
    CLSID clsid = kOtherClass;
    EXPECT_EQ(CLSIDFromProgID(c.progId, &clsid), c.status) << c.label;
    EXPECT_EQ(cvplat::GuidToString(clsid), cvplat::GuidToString(c.clsid)) << c.label;
  }
}

// ---- registry ----

void UnterminatedStringsAreReturnedTerminated(ScratchRegistry& registry) {
  // Both values hold the three bytes abc with no terminator; only the type differs. For REG_SZ the
  // size query answers 4, the stored 3 plus a terminator, and a 3-byte buffer gets
  // ERROR_MORE_DATA. With 4 bytes the terminator is added, yet the reported size is 3. REG_BINARY
  // fits in exactly 3.
  registry.SetBytes(0, "SOFTWARE\\ZEL", "Bare", REG_SZ, "abc", 3);
  registry.SetBytes(0, "SOFTWARE\\ZEL", "Blob", REG_BINARY, "abc", 3);
  Key key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL", 0, KEY_READ, key.out()), ERROR_SUCCESS);

  struct Case {
    const char* label;
    const char* name;
    bool passBuffer;
    DWORD size;  // *lpcbData on entry
    LONG status;
    DWORD sizeAfter;
    std::string buffer;  // the first bytes of the buffer afterwards (0xCC where untouched)
  };
  const std::string untouched(8, '\xCC');
  const Case cases[] = {
      {"size only", "Bare", false, 0, ERROR_SUCCESS, 4, untouched},
      {"exactly the stored size", "Bare", true, 3, ERROR_MORE_DATA, 4, untouched},
      {"room for the terminator", "Bare", true, 4, ERROR_SUCCESS, 3,
       std::string("abc\0", 4) + std::string(4, '\xCC')},
      {"larger", "Bare", true, 8, ERROR_SUCCESS, 3, std::string("abc\0", 4) + std::string(4, '\xCC')},
      {"binary gets no terminator", "Blob", true, 3, ERROR_SUCCESS, 3, "abc" + std::string(5, '\xCC')},
      {"size only of a missing value", "Nope", false, 1234, ERROR_FILE_NOT_FOUND, 0, untouched},
  };
  for (const Case& c : cases) {
    // The buffer is 8 bytes whatever size the row declares, and the comparison covers all 8, so a
    // write beyond the declared size would replace a 0xCC and be seen.
    std::vector<BYTE> buffer(8, 0xCC);
    DWORD size = c.size;
    EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, c.passBuffer ? buffer.data() : nullptr,
                               &size),
              c.status)
        << c.label;
    EXPECT_EQ(size, c.sizeAfter) << c.label;
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), c.buffer) << c.label;
  }
}

void FailedOpenLeavesTheResultAlone(ScratchRegistry& registry) {
  registry.SetString(0, "SOFTWARE\\ZEL", "V", "x");
  Key first;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL", 0, KEY_READ, first.out()), ERROR_SUCCESS);
  // A valid handle serves as the marker: a failing open that stored null or anything else in
  // result would make the comparisons below fail.
  HKEY result = first;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nope", 0, KEY_READ, &result),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(result, static_cast<HKEY>(first));
  // The path holds two backslashes in the middle. SOFTWARE\ZEL exists, so the error is about the
  // form of the path and not about a missing key.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\\\ZEL", 0, KEY_READ, &result),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(result, static_cast<HKEY>(first));
}

void CreateWithoutAnyKeyRightIsABadKey(ScratchRegistry&) {
  // Zero and the two view flags name a registry view at most and grant no right on the key.
  for (const REGSAM sam : {REGSAM{0}, KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    Key key;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL", 0, nullptr, 0, sam, nullptr,
                              key.out(), nullptr),
              ERROR_BADKEY)
        << sam;
    EXPECT_EQ(static_cast<HKEY>(key), nullptr) << sam;
  }
  // Opening the same path shows that the refused calls left no key behind. The create after it
  // succeeds with a single key right, so the access mask was the only obstacle.
  Key missing;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL", 0, KEY_READ, missing.out()),
            ERROR_FILE_NOT_FOUND)
      << "nothing was created";
  Key created;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL", 0, nullptr, 0, KEY_CREATE_SUB_KEY,
                            nullptr, created.out(), nullptr),
            ERROR_SUCCESS);
}

// Creates or opens a key below HKEY_LOCAL_MACHINE with full access. Pass disposition to learn
// which of the two happened.
LONG Create(const char* path, Key& key, DWORD* disposition = nullptr) {
  return RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(),
                         disposition);
}

void TrailingBackslashesAreIgnoredALeadingOneIsABadPath(ScratchRegistry&) {
  {
    Key key;
    DWORD disposition = 0;
    ASSERT_EQ(Create("SOFTWARE\\ZEL\\Trail\\", key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // The size of 2 counts the x and its terminator, and the queries below expect the same 2 back
    // through each spelling of the path.
    ASSERT_EQ(RegSetValueExA(key, "V", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_SUCCESS);
  }
  {
    Key again;
    DWORD disposition = 0;
    // Two trailing backslashes must open the key made with one; REG_CREATED_NEW_KEY here would
    // mean that the spelling had led to a different key.
    ASSERT_EQ(Create("SOFTWARE\\ZEL\\Trail\\\\", again, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  }
  for (const char* path : {"SOFTWARE\\ZEL\\Trail", "SOFTWARE\\ZEL\\Trail\\", "SOFTWARE\\ZEL\\Trail\\\\"}) {
    Key opened;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, opened.out()), ERROR_SUCCESS) << path;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(opened, "V", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS) << path;
    EXPECT_EQ(size, 2u) << path;
  }
  Key trail;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Trail", 0, KEY_READ, trail.out()), ERROR_SUCCESS);
  char name[16];
  DWORD length = sizeof name;
  // If a trailing backslash had been taken as an empty subkey name, that subkey would turn up at
  // index 0.
  EXPECT_EQ(RegEnumKeyExA(trail, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS)
      << "no key with an empty name below it";

  // The last path names a key that exists without its leading backslash, so the refusal doesn't
  // depend on whether the key is there.
  for (const char* path : {"\\SOFTWARE\\ZEL\\Lead", "\\", "\\SOFTWARE\\ZEL\\Trail"}) {
    Key key;
    EXPECT_EQ(Create(path, key), ERROR_BAD_PATHNAME) << path;
    EXPECT_EQ(static_cast<HKEY>(key), nullptr) << path;
  }
  Key lead;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Lead", 0, KEY_READ, lead.out()),
            ERROR_FILE_NOT_FOUND);
}

void ThirtyTwoBitViewNeverNestsWow6432Node(ScratchRegistry& registry) {
  // Written through the 32-bit view, a path that already contains WOW6432Node gets no second one.
  // The first lands at SOFTWARE\ZEL\WOW6432Node\Drv and not below SOFTWARE\WOW6432Node\ZEL. The
  // second, in other letter case, lands at SOFTWARE\WOW6432Node\ZEL.
  registry.SetString(KEY_WOW64_32KEY, "SOFTWARE\\ZEL\\WOW6432Node\\Drv", "Where", "deep");
  registry.SetString(KEY_WOW64_32KEY, "Software\\wow6432node\\ZEL", "Where", "branch");
  {
    Key classes;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, classes.out()),
              ERROR_SUCCESS);
    Key clsid;
    // The access mask has no view flag here, so the 32-bit view can come only from the handle
    // opened above. The key still ends up at SOFTWARE\Classes\WOW6432Node\CLSID, with no second
    // node.
    ASSERT_EQ(RegCreateKeyExA(classes, "WOW6432Node\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              clsid.out(), nullptr),
              ERROR_SUCCESS);
  }
  struct Case {
    const char* nativePath;
    LONG status;
  };
  const Case cases[] = {
      {"SOFTWARE\\ZEL\\WOW6432Node\\Drv", ERROR_SUCCESS},
      {"SOFTWARE\\WOW6432Node\\ZEL\\WOW6432Node\\Drv", ERROR_FILE_NOT_FOUND},
      {"SOFTWARE\\WOW6432Node\\ZEL", ERROR_SUCCESS},
      {"SOFTWARE\\WOW6432Node\\WOW6432Node", ERROR_FILE_NOT_FOUND},
      {"SOFTWARE\\Classes\\WOW6432Node\\CLSID", ERROR_SUCCESS},
      {"SOFTWARE\\Classes\\WOW6432Node\\WOW6432Node", ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    Key key;
    // The 64-bit view takes these paths as they are stored, so the lookups show where the keys
    // really went.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, c.nativePath, 0, KEY_READ | KEY_WOW64_64KEY, key.out()),
              c.status)
        << c.nativePath;
  }
}

const Row kRows[] = {
    {"VariantCopyOfNullBstrIsEmptyBstr", CopyOfNullStringIsEmptyString},
    {"ErrorInfoReservedMustBeZero", ErrorRecordCallsWantTheirReservedArgumentZero},
    {"ProgIDFromCLSIDWithoutResultPointer", ProgIdOfAClassNeedsSomewhereToPutIt},
    {"CLSIDFromProgIDFollowsCurVerAndZeroesOnFailure", ClassOfProgIdFollowsCurVerAndIsNullOnFailure},
    {"I4AndUI4OrUINTCopyBits", I4AndUnsigned32BitKindsTradeBits},
    {"NullVariantReferenceToI4", ReferenceToNoVariantIsATypeMismatch},
    {"NumberTextBlanks", NumbersTakeNoBreakSpacesAndBlanksAfterTheSign},
    {"UnterminatedRegSz", UnterminatedStringsAreReturnedTerminated},
    {"FailedOpenKeepsResult", FailedOpenLeavesTheResultAlone},
    {"CreateWithoutKeyRight", CreateWithoutAnyKeyRightIsABadKey},
    {"KeyPathBackslashes", TrailingBackslashesAreIgnoredALeadingOneIsABadPath},
    {"NoNestedWow6432Node", ThirtyTwoBitViewNeverNestsWow6432Node},
};

// gtest builds a new fixture object for each parameter, so each row gets its own ScratchRegistry
// and cannot see keys that another row wrote.
class WindowsDetailsTest : public ::testing::TestWithParam<Row> {
 protected:
  ScratchRegistry registry_;
};

TEST_P(WindowsDetailsTest, BehavesAsOnWindows) {
  GetParam().check(registry_);
}

// The lambda names each test after its row's label; without it gtest would number the rows, and
// names would shift when a row is inserted.
INSTANTIATE_TEST_SUITE_P(Platform, WindowsDetailsTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.label); });

}  // namespace
