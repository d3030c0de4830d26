/*
 * Exercises VariantChangeType, VariantCopy and VariantClear through tables of conversions and a
 * set of tests on ownership. Small builders make one VARIANT per kind; rows of source, expected
 * result and expected value go to ExpectConversions, which converts, compares, checks that
 * failures leave the destination alone, and clears both variants. CountingUnknown makes reference
 * counts visible, so tests can follow an object from its starting count up and back. Two rules
 * recur in the tables: a fraction is rounded once, ties going to the even neighbour, and the range
 * is checked on the rounded number. Variants made by Text or Unknown own something and must be
 * cleared once, while those made by Ref borrow a local that has to outlive them.
 */
#include <gtest/gtest.h>
#include <platform/variant.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Counts references and never deletes itself: it lives on the test's stack.
class CountingUnknown final : public IUnknown {
 public:
  // Answers for IUnknown alone. A successful call hands out a counted reference, so the caller
  // owes a Release; a refused one stores null in the out pointer so that no stale address is left
  // behind.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Plain arithmetic with no atomics, so an object must stay on one thread. Both calls return the
  // new count, as COM callers expect.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }

  // Starts at 1 for the test's own hold on the object. A test whose variants have all been cleared
  // therefore expects to find 1 again, not 0.
  ULONG refs = 1;
};

// Results are compared as text so that a failed expectation prints the familiar hexadecimal code
// instead of a negative decimal. The cast to unsigned matches %X; "0x" plus eight digits and the
// terminator take 11 of the 16 bytes.
std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// Sets the kind and writes no payload. Builders that carry a value fill in the matching union
// member afterwards; NullText and the bare object kinds add nothing and depend on the pointer
// being null after VariantInit.
VARIANT Make(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}
// Takes signed char rather than CHAR so that a negative argument such as -5 keeps its meaning
// whatever the signedness of CHAR; the tests that read VT_I1 back cast to signed char for the same
// reason.
VARIANT I1(signed char x) {
  VARIANT v = Make(VT_I1);
  v.cVal = static_cast<CHAR>(x);
  return v;
}
VARIANT I2(SHORT x) {
  VARIANT v = Make(VT_I2);
  v.iVal = x;
  return v;
}
VARIANT I4(LONG x) {
  VARIANT v = Make(VT_I4);
  v.lVal = x;
  return v;
}
VARIANT Int(INT x) {
  VARIANT v = Make(VT_INT);
  v.intVal = x;
  return v;
}
VARIANT I8(LONGLONG x) {
  VARIANT v = Make(VT_I8);
  v.llVal = x;
  return v;
}
VARIANT UI1(BYTE x) {
  VARIANT v = Make(VT_UI1);
  v.bVal = x;
  return v;
}
VARIANT UI2(USHORT x) {
  VARIANT v = Make(VT_UI2);
  v.uiVal = x;
  return v;
}
VARIANT UI4(ULONG x) {
  VARIANT v = Make(VT_UI4);
  v.ulVal = x;
  return v;
}
VARIANT UInt(UINT x) {
  VARIANT v = Make(VT_UINT);
  v.uintVal = x;
  return v;
}
VARIANT UI8(ULONGLONG x) {
  VARIANT v = Make(VT_UI8);
  v.ullVal = x;
  return v;
}
VARIANT R4(FLOAT x) {
  VARIANT v = Make(VT_R4);
  v.fltVal = x;
  return v;
}
VARIANT R8(DOUBLE x) {
  VARIANT v = Make(VT_R8);
  v.dblVal = x;
  return v;
}
// The argument is the stored integer, not the amount: a CY counts ten-thousandths, so 15000 stands
// for 1.5 and 1 for 0.0001.
VARIANT Cy(LONGLONG tenThousandths) {
  VARIANT v = Make(VT_CY);
  v.cyVal.int64 = tenThousandths;
  return v;
}
VARIANT Date(DATE x) {
  VARIANT v = Make(VT_DATE);
  v.date = x;
  return v;
}
// The value is (hi * 2^64 + lo) / 10^scale, negated when sign is DECIMAL_NEG; scale 1 with lo 25
// is 2.5. Nothing is validated here, which lets the tests build malformed numbers such as scale 29
// or a stray sign bit.
DECIMAL DecimalOf(BYTE sign, BYTE scale, ULONG hi, ULONGLONG lo) {
  DECIMAL d{};
  d.sign = sign;
  d.scale = scale;
  d.Hi32 = hi;
  d.Lo64 = lo;
  return d;
}
// The DECIMAL overlays vt, which is therefore set last.
VARIANT Dec(BYTE sign, BYTE scale, ULONG hi, ULONGLONG lo) {
  VARIANT v;
  v.decVal = DecimalOf(sign, scale, hi, lo);
  v.vt = VT_DECIMAL;
  return v;
}
// VARIANT_TRUE is -1, not 1, which is why the tables expect true to become -1 in signed kinds and
// in reals.
VARIANT Bool(bool x) {
  VARIANT v = Make(VT_BOOL);
  v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}
// The length is passed explicitly, so zeros inside the text survive; a caller with an embedded
// zero must build the view with its own length. The returned variant owns the new string and needs
// one VariantClear, or a conversion in place that replaces it.
VARIANT Text(std::u16string_view x) {
  VARIANT v = Make(VT_BSTR);
  v.bstrVal = SysAllocStringLen(x.data(), static_cast<UINT>(x.size()));
  return v;
}
// A BSTR variant whose pointer is null, as distinct from Text(u""), which holds an allocated
// string of length 0. Both count as blank text, but the code under test meets a null pointer only
// through this one.
VARIANT NullText() {
  return Make(VT_BSTR);
}
// Stores the address and takes no ownership. The target must have the type that vt names and must
// live until the last use of the variant; for VT_BSTR that target is the BSTR variable itself, not
// its characters.
VARIANT Ref(VARTYPE vt, void* target) {
  VARIANT v = Make(vt | VT_BYREF);
  v.byref = target;
  return v;
}
// The variant holds a reference of its own, as a real one would.
VARIANT Unknown(CountingUnknown* object) {
  VARIANT v = Make(VT_UNKNOWN);
  // Raises a fresh object from 1 to 2. VariantClear on the variant gives that reference back, so
  // each call here has to be matched by one clear.
  object->AddRef();
  v.punkVal = object;
  return v;
}

// Reads by the stored length instead of stopping at the first zero, so u"a\0b" comes back as three
// characters. A null BSTR reads as empty; a test that must tell the two apart has to look at the
// pointer.
std::u16string TextOf(const VARIANT& v) {
  return v.bstrVal == nullptr ? std::u16string()
                              : std::u16string(v.bstrVal, SysStringLen(v.bstrVal));
}

// One row of a table. The source passes into the care of ExpectConversions, which clears it. Rows
// that expect a failure leave out the last member, since the value is compared only after a
// success.
template <typename T>
struct Conversion {
  const char* name;
  VARIANT src;
  HRESULT hr;
  T expected{};
};

// Converts each source to vt. A failure must leave dest exactly as it was (a sentinel double).
// Sources are cleared afterwards, so leaks and double frees show up under the sanitizers.
template <typename T, typename Read>
void ExpectConversions(std::vector<Conversion<T>> cases, VARTYPE vt, Read read) {
  // The loop takes references because clearing must act on the stored source itself. Copying a
  // VARIANT as a plain struct duplicates its pointers without adding ownership, so one clear per
  // row is the right number, and a source that owns a string must not be shared between rows.
  for (Conversion<T>& c : cases) {
    SCOPED_TRACE(c.name);
    // The sentinel is a VT_R8 holding 99.0. When the target kind is itself VT_R8 the kind alone
    // could not show a change, so the failure branch compares the value too.
    VARIANT dest = R8(99.0);
    const HRESULT hr = VariantChangeType(&dest, &c.src, 0, vt);
    EXPECT_EQ(Hex(hr), Hex(c.hr));
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(dest.vt, vt);
      // The value is read after both checks have held. Otherwise the reader could pick the wrong
      // union member: TextOf on the untouched sentinel would treat the bits of 99.0 as a string
      // pointer.
      if (SUCCEEDED(hr) && dest.vt == vt) {
        // The comparison is exact, even for reals, so a result that is one representable step off
        // fails. Negative and positive zero compare equal, so a row expecting -0.0 does not pin
        // the sign.
        EXPECT_EQ(read(dest), c.expected);
      }
    } else {
      EXPECT_EQ(dest.vt, VT_R8);
      EXPECT_EQ(dest.dblVal, 99.0);
    }
    // Clears the converted value, such as a new BSTR, or the sentinel, which owns nothing. Success
    // here also shows that the conversion left a destination that can be cleared.
    EXPECT_EQ(VariantClear(&dest), S_OK);
    VariantClear(&c.src);  // refused for the undefined kinds, which own nothing
  }
}

// Shared by the VT_I4 tables. It reads lVal without looking at vt, which is sound because
// ExpectConversions has already matched the kind.
LONG ReadI4(const VARIANT& v) {
  return v.lVal;
}

// ---- VT_I4 ----

TEST(VariantChangeTypeToI4, ConvertsEveryNumericAndTextKind) {
  // These locals are the targets of the by-reference rows, so they are declared ahead of the table
  // and stay in place while it runs. innerRef is itself a reference to i4, which gives the table
  // one chain of two hops.
  CHAR i1 = -5;
  SHORT i2 = -300;
  LONG i4 = 123456;
  INT intValue = -9;
  LONGLONG i8 = -77;
  BYTE ui1 = 200;
  USHORT ui2 = 60000;
  ULONG ui4 = 4000000;
  ULONG ui4AllBits = 0xFFFFFFFF;
  UINT uintValue = 17;
  ULONGLONG ui8 = 99;
  FLOAT r4 = 2.5f;
  DOUBLE r8 = 3.5;
  VARIANT_BOOL boolean = VARIANT_TRUE;
  VARIANT owner = Text(u" 42 ");
  VARIANT innerNumber = I2(12);
  VARIANT innerText = Text(u"8");
  VARIANT innerRef = Ref(VT_I4, &i4);

  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The limit is tested after
  // rounding, so -2147483648.5, halfway between -2147483649 and -2147483648, settles on the even
  // one and still fits. A VT_VARIANT reference may lead to a value or to one further plain
  // reference, as the last rows show.
  ExpectConversions<LONG>(
      {
          {"I2", I2(-123), S_OK, -123},
          {"I4 min", I4(std::numeric_limits<LONG>::min()), S_OK, std::numeric_limits<LONG>::min()},
          {"R4 2.5", R4(2.5f), S_OK, 2},
          {"R4 3.5", R4(3.5f), S_OK, 4},
          {"R8 1.5", R8(1.5), S_OK, 2},
          {"R8 2.5", R8(2.5), S_OK, 2},
          {"R8 3.5", R8(3.5), S_OK, 4},
          {"R8 -0.5", R8(-0.5), S_OK, 0},
          {"R8 -2.5", R8(-2.5), S_OK, -2},
          {"R8 -2.6", R8(-2.6), S_OK, -3},
          {"R8 2.4999", R8(2.4999), S_OK, 2},
          {"R8 max", R8(2147483647.0), S_OK, 2147483647},
          {"R8 rounds to min", R8(-2147483648.5), S_OK, std::numeric_limits<LONG>::min()},
          {"BOOL true", Bool(true), S_OK, -1},
          {"BOOL false", Bool(false), S_OK, 0},
          {"BSTR blanks", Text(u" 42 "), S_OK, 42},
          {"BSTR tab", Text(u"\t7"), S_OK, 7},
          {"BSTR 2.5", Text(u"2.5"), S_OK, 2},
          {"BSTR 3.5", Text(u"3.5"), S_OK, 4},
          {"BSTR sign", Text(u"-17"), S_OK, -17},
          {"BSTR plus", Text(u"+17"), S_OK, 17},
          {"BSTR exponent", Text(u"1e1"), S_OK, 10},
          {"BSTR fraction only", Text(u".5"), S_OK, 0},
          {"BSTR leading zeros", Text(u"0007"), S_OK, 7},
          {"BSTR max", Text(u"2147483647"), S_OK, 2147483647},
          {"BSTR min", Text(u"-2147483648"), S_OK, std::numeric_limits<LONG>::min()},
          {"I1", I1(-5), S_OK, -5},
          {"UI1", UI1(255), S_OK, 255},
          {"UI2", UI2(65535), S_OK, 65535},
          {"UI4", UI4(0x7FFFFFFF), S_OK, 0x7FFFFFFF},
          // VT_UI4 and VT_UINT give VT_I4 their bits, beyond its range as well.
          {"UI4 max", UI4(0xFFFFFFFF), S_OK, -1},
          {"UI4 max ref", Ref(VT_UI4, &ui4AllBits), S_OK, -1},
          {"UINT 2^31", UInt(0x80000000u), S_OK, std::numeric_limits<LONG>::min()},
          {"I8", I8(-2147483648LL), S_OK, std::numeric_limits<LONG>::min()},
          {"UI8", UI8(5), S_OK, 5},
          {"INT", Int(-9), S_OK, -9},
          {"UINT", UInt(9), S_OK, 9},
          {"I1 ref", Ref(VT_I1, &i1), S_OK, -5},
          {"I2 ref", Ref(VT_I2, &i2), S_OK, -300},
          {"I4 ref", Ref(VT_I4, &i4), S_OK, 123456},
          {"INT ref", Ref(VT_INT, &intValue), S_OK, -9},
          {"I8 ref", Ref(VT_I8, &i8), S_OK, -77},
          {"UI1 ref", Ref(VT_UI1, &ui1), S_OK, 200},
          {"UI2 ref", Ref(VT_UI2, &ui2), S_OK, 60000},
          {"UI4 ref", Ref(VT_UI4, &ui4), S_OK, 4000000},
          {"UINT ref", Ref(VT_UINT, &uintValue), S_OK, 17},
          {"UI8 ref", Ref(VT_UI8, &ui8), S_OK, 99},
          {"R4 ref", Ref(VT_R4, &r4), S_OK, 2},
          {"R8 ref", Ref(VT_R8, &r8), S_OK, 4},
          {"BOOL ref", Ref(VT_BOOL, &boolean), S_OK, -1},
          {"BSTR ref", Ref(VT_BSTR, &owner.bstrVal), S_OK, 42},
          {"VARIANT ref to I2", Ref(VT_VARIANT, &innerNumber), S_OK, 12},
          {"VARIANT ref to BSTR", Ref(VT_VARIANT, &innerText), S_OK, 8},
          {"VARIANT ref to I4 ref", Ref(VT_VARIANT, &innerRef), S_OK, 123456},
      },
      VT_I4, ReadI4);

  // By-reference conversions read their targets and leave them alone.
  EXPECT_EQ(TextOf(owner), u" 42 ");
  EXPECT_EQ(TextOf(innerText), u"8");
  // The rows that pointed here were cleared by ExpectConversions without freeing anything, because
  // a by-reference variant owns no target. The two strings are therefore still this test's to
  // release.
  VariantClear(&owner);
  VariantClear(&innerText);
}

// Three kinds of refusal are told apart. A number that does not fit, NaN and infinity included, is
// an overflow; a known kind or text that is no number is a type mismatch; an undefined kind, an
// array, a reference to VT_EMPTY or a second VT_VARIANT hop is a bad variant type.
TEST(VariantChangeTypeToI4, RefusesValuesOutOfRangeAndNonNumbers) {
  CountingUnknown object;
  VARIANT empty = Make(VT_EMPTY);
  VARIANT nested = Ref(VT_VARIANT, &empty);

  // 2147483647.5 is a tie whose even neighbour is 2147483648, one past the limit, so it overflows
  // although the input is less than that. In the embedded zero row, \000 is a complete octal
  // escape and the 2 after it a separate character; the explicit length 3 keeps all of "1", zero
  // and "2".
  ExpectConversions<LONG>(
      {
          {"R8 3e9", R8(3e9), DISP_E_OVERFLOW},
          {"R8 rounds to 2^31", R8(2147483647.5), DISP_E_OVERFLOW},
          {"R8 below min", R8(-2147483649.0), DISP_E_OVERFLOW},
          {"R8 NaN", R8(std::numeric_limits<double>::quiet_NaN()), DISP_E_OVERFLOW},
          {"R8 infinity", R8(std::numeric_limits<double>::infinity()), DISP_E_OVERFLOW},
          {"R4 infinity", R4(-std::numeric_limits<float>::infinity()), DISP_E_OVERFLOW},
          {"I8 2^40", I8(1LL << 40), DISP_E_OVERFLOW},
          {"I8 min", I8(std::numeric_limits<LONGLONG>::min()), DISP_E_OVERFLOW},
          {"UI8 max", UI8(std::numeric_limits<ULONGLONG>::max()), DISP_E_OVERFLOW},
          {"BSTR 3000000000", Text(u"3000000000"), DISP_E_OVERFLOW},
          {"BSTR huge", Text(u"99999999999999999999999"), DISP_E_OVERFLOW},
          {"BSTR 1e400", Text(u"1e400"), DISP_E_OVERFLOW},
          {"BSTR abc", Text(u"abc"), DISP_E_TYPEMISMATCH},
          {"BSTR empty", Text(u""), DISP_E_TYPEMISMATCH},
          {"BSTR null", NullText(), DISP_E_TYPEMISMATCH},
          {"BSTR blanks only", Text(u"   "), DISP_E_TYPEMISMATCH},
          {"BSTR inner blank", Text(u"4 2"), DISP_E_TYPEMISMATCH},
          {"BSTR trailing letters", Text(u"12abc"), DISP_E_TYPEMISMATCH},
          {"BSTR comma", Text(u"2,5"), DISP_E_TYPEMISMATCH},
          {"BSTR lone point", Text(u"."), DISP_E_TYPEMISMATCH},
          {"BSTR lone sign", Text(u"-"), DISP_E_TYPEMISMATCH},
          {"BSTR bare exponent", Text(u"1e"), DISP_E_TYPEMISMATCH},
          {"BSTR hex", Text(u"0x10"), DISP_E_TYPEMISMATCH},
          {"BSTR nan", Text(u"nan"), DISP_E_TYPEMISMATCH},
          {"BSTR embedded zero", Text(std::u16string_view(u"1\0002", 3)), DISP_E_TYPEMISMATCH},
          {"BSTR fullwidth digit", Text(u"\uFF11"), DISP_E_TYPEMISMATCH},
          {"NULL", Make(VT_NULL), DISP_E_TYPEMISMATCH},
          {"UNKNOWN", Unknown(&object), DISP_E_TYPEMISMATCH},
          {"DISPATCH", Make(VT_DISPATCH), DISP_E_TYPEMISMATCH},
          {"ERROR", Make(VT_ERROR), DISP_E_TYPEMISMATCH},
          {"VARIANT ref to VARIANT ref", Ref(VT_VARIANT, &nested), DISP_E_BADVARTYPE},
          {"undefined kind 15", Make(15), DISP_E_BADVARTYPE},
          {"undefined kind 0xFFF", Make(0x0FFF), DISP_E_BADVARTYPE},
          {"array", Make(VT_I4 | VT_ARRAY), DISP_E_BADVARTYPE},
          {"EMPTY ref", Ref(VT_EMPTY, &empty), DISP_E_BADVARTYPE},
      },
      VT_I4, ReadI4);
  // The one row holding the object raised it to 2, and clearing that row's source brought it back.
  // A refused conversion must not keep a reference.
  EXPECT_EQ(object.refs, 1u);
}

// Late-bound callers pass nothing as VT_EMPTY and rely on it reading as zero; a VT_BOOL that is
// neither 0 nor -1 reads as its own number.
TEST(VariantChangeType, EmptyIsZeroAndOddBooleansKeepTheirNumber) {
  // empty is a named local because one row refers to it through VT_VARIANT. odd can stand in
  // several rows and tables since a Boolean owns nothing, so clearing the copies affects no shared
  // state.
  VARIANT empty = Make(VT_EMPTY);
  VARIANT odd = Make(VT_BOOL);
  odd.boolVal = 5;
  ExpectConversions<LONG>(
      {
          {"EMPTY", Make(VT_EMPTY), S_OK, 0},
          {"VARIANT ref to EMPTY", Ref(VT_VARIANT, &empty), S_OK, 0},
          {"BOOL 5", odd, S_OK, 5},
          {"BOOL true", Bool(true), S_OK, -1},
      },
      VT_I4, ReadI4);
  ExpectConversions<DOUBLE>({{"EMPTY", Make(VT_EMPTY), S_OK, 0.0}, {"BOOL 5", odd, S_OK, 5.0}}, VT_R8,
                            [](const VARIANT& v) { return v.dblVal; });
  // For VT_UI1 a Boolean hands over its low bits: true is -1, which becomes 255 instead of an
  // overflow. That differs from other signed sources, where a negative number that does not round
  // to zero is out of range.
  ExpectConversions<BYTE>({{"BOOL true", Bool(true), S_OK, 255}, {"BOOL 5", odd, S_OK, 5}}, VT_UI1,
                          [](const VARIANT& v) { return v.bVal; });
  // When the target is VT_BOOL too, the odd number is not copied through: 5 is normalised to
  // VARIANT_TRUE, which is -1.
  ExpectConversions<VARIANT_BOOL>({{"BOOL 5", odd, S_OK, VARIANT_TRUE}}, VT_BOOL,
                                  [](const VARIANT& v) { return v.boolVal; });
}

// The source is a valid VT_I4 each time, so the refusal can come from the target kind alone.
// References, arrays, VT_VARIANT and the undefined numbers are all unacceptable as a result kind,
// and dest must keep its sentinel.
TEST(VariantChangeType, RefusesTargetsThatAreNotPlainKinds) {
  const VARTYPE targets[] = {VT_I4 | VT_BYREF, VT_VARIANT, VT_I4 | VT_ARRAY, 15, 0x0FFF};
  for (const VARTYPE vt : targets) {
    VARIANT src = I4(1);
    VARIANT dest = R8(99.0);
    EXPECT_EQ(Hex(VariantChangeType(&dest, &src, 0, vt)), Hex(DISP_E_BADVARTYPE)) << vt;
    EXPECT_EQ(dest.vt, VT_R8);
  }
}

// ---- other targets ----

TEST(VariantChangeType, ToI2ChecksItsRange) {
  // -32768.5 is a tie that lands on the even -32768 and fits, while 32767.5 rounds up to 32768 and
  // does not. Unlike VT_UI4 going to VT_I4, an unsigned 40000 is not reinterpreted as bits here;
  // it overflows.
  ExpectConversions<SHORT>(
      {
          {"I4 max", I4(32767), S_OK, 32767},
          {"I4 over", I4(32768), DISP_E_OVERFLOW},
          {"I4 under", I4(-32769), DISP_E_OVERFLOW},
          {"R8 ties to even at min", R8(-32768.5), S_OK, -32768},
          {"R8 rounds over", R8(32767.5), DISP_E_OVERFLOW},
          {"UI2 over", UI2(40000), DISP_E_OVERFLOW},
          {"BSTR", Text(u" -12.5 "), S_OK, -12},
          {"BSTR over", Text(u"40000"), DISP_E_OVERFLOW},
          {"BOOL", Bool(true), S_OK, -1},
          {"EMPTY", Make(VT_EMPTY), S_OK, 0},
      },
      VT_I2, [](const VARIANT& v) { return v.iVal; });
}

TEST(VariantChangeType, ToR8) {
  // The largest VT_UI8 is 2^64 - 1, which needs more bits than a double has, so the nearest
  // double, 2^64, is expected. Text too small for a double quietly becomes zero, whereas text too
  // large is an error.
  ExpectConversions<DOUBLE>(
      {
          {"I4", I4(-7), S_OK, -7.0},
          {"R4", R4(0.5f), S_OK, 0.5},
          {"UI8 max", UI8(std::numeric_limits<ULONGLONG>::max()), S_OK, 18446744073709551616.0},
          {"BOOL", Bool(true), S_OK, -1.0},
          {"BSTR", Text(u"2.5"), S_OK, 2.5},
          {"BSTR exponent", Text(u" -1.5E3 "), S_OK, -1500.0},
          {"BSTR underflow", Text(u"1e-400"), S_OK, 0.0},
          {"BSTR overflow", Text(u"1e400"), DISP_E_OVERFLOW},
          {"BSTR abc", Text(u"abc"), DISP_E_TYPEMISMATCH},
          {"NULL", Make(VT_NULL), DISP_E_TYPEMISMATCH},
      },
      VT_R8, [](const VARIANT& v) { return v.dblVal; });
}

TEST(VariantChangeType, ToR4OverflowsOnlyPastTheLargestFloat) {
  // The decimal 3.4028235E+38 lies a little above the largest float yet rounds to it, so the
  // overflow test must follow the rounding. 16777217 is 2^24 + 1, halfway between two floats, and
  // goes to the even 16777216.
  ExpectConversions<FLOAT>(
      {
          {"R8 largest float", R8(3.4028234663852886e38), S_OK, std::numeric_limits<float>::max()},
          {"BSTR shortest largest float", Text(u"3.4028235E+38"), S_OK,
           std::numeric_limits<float>::max()},
          {"R8 -1e39", R8(-1e39), DISP_E_OVERFLOW},
          {"I8", I8(16777217), S_OK, 16777216.0f},
          {"BSTR", Text(u"0.1"), S_OK, 0.1f},
      },
      VT_R4, [](const VARIANT& v) { return v.fltVal; });
}

TEST(VariantChangeType, ToBool) {
  // Any nonzero number is true, and the test is made before any rounding to an integer: 0.25 would
  // otherwise round to 0 and read as false. Text may be the words true and false in either case,
  // with blanks around them, or a number; "yes" is neither.
  ExpectConversions<VARIANT_BOOL>(
      {
          {"I4 zero", I4(0), S_OK, VARIANT_FALSE},
          {"I4 nonzero", I4(5), S_OK, VARIANT_TRUE},
          {"R8 fraction", R8(0.25), S_OK, VARIANT_TRUE},
          {"R8 negative zero", R8(-0.0), S_OK, VARIANT_FALSE},
          {"BSTR True", Text(u"True"), S_OK, VARIANT_TRUE},
          {"BSTR false any case", Text(u" fAlSe "), S_OK, VARIANT_FALSE},
          {"BSTR number zero", Text(u"0"), S_OK, VARIANT_FALSE},
          {"BSTR number", Text(u"-2"), S_OK, VARIANT_TRUE},
          {"BSTR yes", Text(u"yes"), DISP_E_TYPEMISMATCH},
          {"EMPTY", Make(VT_EMPTY), S_OK, VARIANT_FALSE},
      },
      VT_BOOL, [](const VARIANT& v) { return v.boolVal; });
}

TEST(VariantChangeType, ToBstr) {
  // Reals print with the digits needed to identify them in their own width, so the float 0.1 gives
  // "0.1" and not its longer expansion as a double. 123456789012345 is still written plainly,
  // while 1e15 takes an exponent of at least two digits. NaN and infinity have text forms here
  // although the integer kinds reject them, and negative zero loses its sign.
  ExpectConversions<std::u16string>(
      {
          {"I4", I4(-42), S_OK, u"-42"},
          {"I8 min", I8(std::numeric_limits<LONGLONG>::min()), S_OK, u"-9223372036854775808"},
          {"UI8 max", UI8(std::numeric_limits<ULONGLONG>::max()), S_OK, u"18446744073709551615"},
          {"R8 2.5", R8(2.5), S_OK, u"2.5"},
          {"R8 0.1", R8(0.1), S_OK, u"0.1"},
          {"R8 sum", R8(0.1 + 0.2), S_OK, u"0.30000000000000004"},
          {"R4 0.1", R4(0.1f), S_OK, u"0.1"},
          {"R8 integral", R8(-1500.0), S_OK, u"-1500"},
          {"R8 largest plain", R8(123456789012345.0), S_OK, u"123456789012345"},
          {"R8 1e15", R8(1e15), S_OK, u"1E+15"},
          {"R8 1e20", R8(1e20), S_OK, u"1E+20"},
          {"R8 -1.25e300", R8(-1.25e300), S_OK, u"-1.25E+300"},
          {"R8 smallest plain", R8(0.00001), S_OK, u"0.00001"},
          {"R8 1e-7", R8(1e-7), S_OK, u"1E-07"},
          {"R8 negative zero", R8(-0.0), S_OK, u"0"},
          {"R8 NaN", R8(std::numeric_limits<double>::quiet_NaN()), S_OK, u"NaN"},
          {"R8 -infinity", R8(-std::numeric_limits<double>::infinity()), S_OK, u"-Infinity"},
          {"BOOL true", Bool(true), S_OK, u"True"},
          {"BOOL false", Bool(false), S_OK, u"False"},
          {"BSTR embedded zero", Text(std::u16string_view(u"a\0b", 3)), S_OK,
           std::u16string(u"a\0b", 3)},
          {"EMPTY", Make(VT_EMPTY), S_OK, u""},
      },
      VT_BSTR, TextOf);
}

// Takes reals to text and back in place, and expects the same value. The values include the
// largest and smallest positive doubles and both plain and exponent forms. 9007199254740993.0 is
// 2^53 + 1, which no double can hold, so the literal is already rounded before the test starts.
TEST(VariantChangeType, RealsReadBackFromTheirText) {
  const double doubles[] = {
      0.1, 1.0 / 3, -123.456, 1e15, 1e-5, 1e-6, 1.7976931348623157e308, 5e-324, 9007199254740993.0};
  for (const double value : doubles) {
    VARIANT v = R8(value);
    // ASSERT rather than EXPECT: if this step failed, v would still hold a real, and the following
    // conversion would pass without having tested any text.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK);
    EXPECT_EQ(v.dblVal, value);
  }
  // Floats get a loop of their own because the text of a VT_R4 carries just the digits a float
  // needs. It is read back as VT_R4; read as a double, "0.1" would be a different number from
  // 0.1f.
  const float floats[] = {0.1f, 1.0f / 3, 3.4028235e38f};
  for (const float value : floats) {
    VARIANT v = R4(value);
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R4), S_OK);
    EXPECT_EQ(v.fltVal, value);
  }
}

// ---- destination handling ----

TEST(VariantChangeType, ConvertsInPlace) {
  VARIANT v = Text(u" 42 ");
  // Source and destination are the same variant, so the text has to be read before the old string
  // is freed and the number is stored over its pointer.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 42);

  // The other direction allocates: v goes from a plain number to owning a string, which the clear
  // at the end releases.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(TextOf(v), u"42");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);  // a fresh copy replaces the old one
  EXPECT_EQ(TextOf(v), u"42");
  VariantClear(&v);
}

// A failed conversion in place must leave the variant usable. With one variant as both source and
// destination, clearing the destination up front would destroy the only copy of the text.
TEST(VariantChangeType, FailureInPlaceKeepsTheSource) {
  VARIANT v = Text(u"abc");
  // Remembers the pointer, not the characters, so the test can tell an untouched string from one
  // that was freed and replaced by an equal copy.
  const BSTR before = v.bstrVal;
  EXPECT_EQ(Hex(VariantChangeType(&v, &v, 0, VT_I4)), Hex(DISP_E_TYPEMISMATCH));
  EXPECT_EQ(v.vt, VT_BSTR);
  EXPECT_EQ(v.bstrVal, before);
  EXPECT_EQ(TextOf(v), u"abc");
  VariantClear(&v);
}

TEST(VariantChangeType, ReplacesWhatDestHeld) {
  VARIANT dest = Text(u"old");
  VARIANT src = I4(5);
  // The string "old" belongs to dest and must be freed when the number replaces it; the test does
  // not free it itself, and a leak would show under a leak checker.
  ASSERT_EQ(VariantChangeType(&dest, &src, 0, VT_I4), S_OK);
  EXPECT_EQ(dest.lVal, 5);

  // The source refers to dest's own string, which must not be freed before it is read.
  dest = Text(u" 8 ");
  // src borrows the address of dest's own string member. Once the conversion succeeds that member
  // no longer holds a string, so src must not be read again; it owns nothing and needs no clear.
  src = Ref(VT_BSTR, &dest.bstrVal);
  ASSERT_EQ(VariantChangeType(&dest, &src, 0, VT_I4), S_OK);
  EXPECT_EQ(dest.lVal, 8);
}

// Follows one count throughout: 1 for the test, 2 once v holds the object, 3 once copy does.
// Converting v to its own kind in place leaves 2, since whatever is added for the new value is
// matched by releasing the old one.
TEST(VariantChangeType, ObjectKindsOnlyCopyToTheirOwnKind) {
  CountingUnknown object;
  VARIANT v = Unknown(&object);
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(v.punkVal, &object);
  EXPECT_EQ(object.refs, 2u);

  VARIANT copy = Make(VT_EMPTY);
  ASSERT_EQ(VariantChangeType(&copy, &v, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(object.refs, 3u);
  // Refused both because an object has no text and without side effects: copy keeps its reference,
  // so the count stays at 3 and the clear below still has something to release.
  EXPECT_EQ(Hex(VariantChangeType(&copy, &v, 0, VT_BSTR)), Hex(DISP_E_TYPEMISMATCH));
  EXPECT_EQ(object.refs, 3u);
  VariantClear(&copy);
  VariantClear(&v);
  EXPECT_EQ(object.refs, 1u);
}

// ---- VariantCopy / VariantClear ----

TEST(VariantCopy, CopiesStringsDeeply) {
  // The embedded zero checks that the copy goes by the stored length; a copy that stopped at the
  // first zero would return "a" alone.
  VARIANT src = Text(std::u16string_view(u"a\0b", 3));
  VARIANT dest = I4(1);
  ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
  ASSERT_EQ(dest.vt, VT_BSTR);
  EXPECT_NE(dest.bstrVal, src.bstrVal);
  // The source is freed before the copy is read, so a destination that merely shared the pointer
  // would be reading released memory.
  VariantClear(&src);
  EXPECT_EQ(TextOf(dest), std::u16string(u"a\0b", 3));
  EXPECT_EQ(VariantClear(&dest), S_OK);
  EXPECT_EQ(dest.vt, VT_EMPTY);

  VARIANT null = NullText();
  // dest was cleared just above and is VT_EMPTY, so the result comes from the copy alone. The kind
  // is kept, but the null pointer is replaced by an allocated string of length 0, which dest then
  // owns.
  ASSERT_EQ(VariantCopy(&dest, &null), S_OK);
  EXPECT_EQ(dest.vt, VT_BSTR);
  ASSERT_NE(dest.bstrVal, nullptr) << "a null BSTR copies as an empty one";
  EXPECT_EQ(SysStringLen(dest.bstrVal), 0u);
  EXPECT_EQ(VariantClear(&dest), S_OK);
}

// Each object starts at 1 and rises to 2 when its variant is built. The copy takes first to 3 and,
// by releasing what dest held, second back to 1.
TEST(VariantCopy, CountsInterfaceReferences) {
  CountingUnknown first;
  CountingUnknown second;
  VARIANT src = Unknown(&first);
  VARIANT dest = Unknown(&second);
  ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
  EXPECT_EQ(dest.punkVal, &first);
  EXPECT_EQ(first.refs, 3u);
  EXPECT_EQ(second.refs, 1u);  // what dest held was released

  // Releasing the destination before taking the new reference would be dangerous here, as both are
  // the same pointer. The count has to end where it began.
  ASSERT_EQ(VariantCopy(&dest, &dest), S_OK);  // copying onto itself changes nothing
  EXPECT_EQ(first.refs, 3u);

  EXPECT_EQ(VariantClear(&dest), S_OK);
  EXPECT_EQ(dest.vt, VT_EMPTY);
  EXPECT_EQ(first.refs, 2u);
  VariantClear(&src);
  EXPECT_EQ(first.refs, 1u);

  // A VT_DISPATCH without an object is a legal value. Copying and clearing it must cope with the
  // null pointer, with nothing to AddRef or Release.
  VARIANT noObject = Make(VT_DISPATCH);
  ASSERT_EQ(VariantCopy(&dest, &noObject), S_OK);
  EXPECT_EQ(VariantClear(&dest), S_OK);
}

// A by-reference copy duplicates the address and nothing behind it: no string is allocated and no
// reference added. Clearing the copy must then leave the target alone, which the checks on the
// count and the text confirm.
TEST(VariantCopy, ByReferenceIsShallowAndOwnsNothing) {
  CountingUnknown object;
  // A VT_UNKNOWN reference points at an interface pointer, not at the object, so a separate
  // IUnknown* variable is needed to give it something to point to.
  IUnknown* pointer = &object;
  VARIANT owner = Text(u"kept");
  const VARIANT refs[] = {Ref(VT_BSTR, &owner.bstrVal), Ref(VT_UNKNOWN, &pointer)};
  for (const VARIANT& ref : refs) {
    VARIANT dest = Make(VT_EMPTY);
    ASSERT_EQ(VariantCopy(&dest, &ref), S_OK);
    EXPECT_EQ(dest.vt, ref.vt);
    EXPECT_EQ(dest.byref, ref.byref);
    EXPECT_EQ(VariantClear(&dest), S_OK);
  }
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(TextOf(owner), u"kept");
  VariantClear(&owner);
}

TEST(VariantCopy, RefusesUndefinedKindsWithoutTouchingDest) {
  // VariantClear refuses a kind it does not know and leaves vt as it was, since it cannot tell
  // what such a variant would own. A null argument gets a different code, E_INVALIDARG.
  VARIANT bad = Make(0x0FFF);
  EXPECT_EQ(Hex(VariantClear(&bad)), Hex(DISP_E_BADVARTYPE));
  EXPECT_EQ(bad.vt, 0x0FFF);
  EXPECT_EQ(Hex(VariantClear(nullptr)), Hex(E_INVALIDARG));

  VARIANT dest = Text(u"stays");
  const BSTR before = dest.bstrVal;
  // VT_VARIANT is valid only together with VT_BYREF, so it is refused here beside the undefined
  // kind and the array.
  const VARIANT sources[] = {Make(0x0FFF), Make(VT_BSTR | VT_ARRAY), Make(VT_VARIANT)};
  for (const VARIANT& src : sources) {
    EXPECT_EQ(Hex(VariantCopy(&dest, &src)), Hex(DISP_E_BADVARTYPE)) << src.vt;
    // The source has to be checked before the destination is released: an unchanged pointer after
    // each refusal shows that "stays" was not freed. One dest can therefore serve all three
    // sources.
    EXPECT_EQ(dest.bstrVal, before);
  }
  VariantClear(&dest);
}

}  // namespace

// ---- numbers in text: read exactly, rounded once ----

namespace {

// Builds long runs of a digit for the tables below, to push number texts far past any fixed digit
// buffer.
std::u16string Repeated(char16_t c, std::size_t count) {
  return std::u16string(count, c);
}

// Text whose nearest double lies on the other side of a rounding boundary than the text itself,
// and texts far longer or larger than any double: all are rounded from the exact number.
TEST(VariantChangeType, TextIsRoundedOnceToIntegers) {
  // 1.49999999999999999999 has 1.5 as its nearest double, so going through a double would give 2
  // instead of 1. A lone 1 after 5000 zeros still has to lift 2.5 to 3, so late digits cannot be
  // dropped unseen. In the row with leading zeros, 12345 stands 100005 places after the point and
  // the exponent moves it back by as many. Zero stays zero under any exponent.
  ExpectConversions<LONGLONG>(
      {
          {"just under a half", Text(u"1.49999999999999999999"), S_OK, 1},
          {"just over a half", Text(u"2.50000000000000000001"), S_OK, 3},
          {"half to even down", Text(u"2.5"), S_OK, 2},
          {"half to even up", Text(u"-3.5"), S_OK, -4},
          {"half with long zero tail",
           Text(u"2.5" + Repeated(u'0', 5000)), S_OK, 2},
          {"half with a late one", Text(u"2.5" + Repeated(u'0', 5000) + u"1"), S_OK, 3},
          {"long fraction", Text(u"7." + Repeated(u'4', 100000) + u"9"), S_OK, 7},
          {"leading zeros moved by the exponent",
           Text(u"0." + Repeated(u'0', 100000) + u"12345e100005"), S_OK, 12345},
          {"tiny", Text(u"1e-849999"), S_OK, 0},
          {"huge exponent", Text(u"1e849999"), DISP_E_OVERFLOW},
          {"exponent with many digits", Text(u"1e" + Repeated(u'9', 40)), DISP_E_OVERFLOW},
          {"negative exponent with many digits", Text(u"5e-" + Repeated(u'9', 40)), S_OK, 0},
          {"long integer", Text(Repeated(u'9', 400)), DISP_E_OVERFLOW},
          {"largest with a fraction under half", Text(u"9223372036854775807.4999999"), S_OK,
           std::numeric_limits<LONGLONG>::max()},
          {"largest plus a half rounds past it", Text(u"9223372036854775807.5"), DISP_E_OVERFLOW},
          {"smallest", Text(u"-9223372036854775808.5"), S_OK, std::numeric_limits<LONGLONG>::min()},
          {"zero with exponent", Text(u"0e999999999999999999999"), S_OK, 0},
      },
      VT_I8, [](const VARIANT& v) { return v.llVal; });
  // 9223372036854775807.5 overflowed as a signed number but fits here, where 2^63 is in range. A
  // negative text is judged after rounding: -0.4 becomes 0 and is accepted, -0.6 becomes -1 and is
  // not.
  ExpectConversions<ULONGLONG>(
      {
          {"rounds to 2^63", Text(u"9223372036854775807.5"), S_OK, 9223372036854775808ULL},
          {"largest", Text(u"18446744073709551615.49"), S_OK,
           std::numeric_limits<ULONGLONG>::max()},
          {"past the largest", Text(u"18446744073709551615.5"), DISP_E_OVERFLOW},
          {"small negative rounds to zero", Text(u"-0.4"), S_OK, 0},
          {"negative", Text(u"-0.6"), DISP_E_OVERFLOW},
      },
      VT_UI8, [](const VARIANT& v) { return v.ullVal; });
  // The same rule in 32 bits. 2147483647.5000000000000000001 lies just over a half and rounds to
  // 2147483648, one past the limit.
  ExpectConversions<LONG>(
      {
          {"I4 just under a half", Text(u"1.49999999999999999999"), S_OK, 1},
          {"I4 just past the largest", Text(u"2147483647.5000000000000000001"), DISP_E_OVERFLOW},
      },
      VT_I4, ReadI4);
}

TEST(VariantChangeType, TextIsRoundedOnceToReals) {
  // The smallest positive double, about 4.94e-324. Half of it is the boundary between rounding to
  // this value and rounding to zero, and two rows sit just above and just below that boundary.
  const double denormMin = std::numeric_limits<double>::denorm_min();
  // 9007199254740993 is 2^53 + 1, halfway between two doubles; the faint digit at the end must tip
  // it up to ...994 rather than to the even ...992. In the row with many zeros the value is
  // 10^(849999 - 100001), or 10^749998, so the leading zeros do not rescue it from overflowing.
  ExpectConversions<DOUBLE>(
      {
          {"above a tie between doubles", Text(u"9007199254740993.0000000000000000000001"), S_OK,
           9007199254740994.0},
          {"long fraction", Text(u"0." + Repeated(u'3', 100000)), S_OK, 1.0 / 3.0},
          {"just over half the smallest", Text(u"2.4703282292062328e-324"), S_OK, denormMin},
          {"just under half the smallest", Text(u"2.4703282292062327e-324"), S_OK, 0.0},
          {"largest", Text(u"1.7976931348623157e308"), S_OK, std::numeric_limits<double>::max()},
          {"past the largest", Text(u"1.8e308"), DISP_E_OVERFLOW},
          {"huge exponent", Text(u"1e849999"), DISP_E_OVERFLOW},
          {"huge exponent after many zeros",
           Text(u"0." + Repeated(u'0', 100000) + u"1e849999"), DISP_E_OVERFLOW},
          {"tiny", Text(u"-1e-849999"), S_OK, -0.0},
          {"long integer", Text(u"1" + Repeated(u'0', 400)), DISP_E_OVERFLOW},
      },
      VT_R8, [](const VARIANT& v) { return v.dblVal; });
  // 1 + 2^-24 is a tie between two floats; text just above it must not be rounded to that
  // double first and then to even.
  ExpectConversions<FLOAT>(
      {
          {"above a tie between floats", Text(u"1.000000059604644775390625000000001"), S_OK,
           1.00000012f},
          {"exact tie", Text(u"1.000000059604644775390625"), S_OK, 1.0f},
          {"huge exponent", Text(u"1e849999"), DISP_E_OVERFLOW},
          {"tiny", Text(u"1e-849999"), S_OK, 0.0f},
      },
      VT_R4, [](const VARIANT& v) { return v.fltVal; });
}

}  // namespace

// ---- CY, DATE and DECIMAL ----

namespace {

// The extremes of the stored integer. As amounts they are 922337203685477.5807 and
// -922337203685477.5808, and the negative side reaches one ten-thousandth further.
constexpr LONGLONG kCyMax = std::numeric_limits<LONGLONG>::max();
constexpr LONGLONG kCyMin = std::numeric_limits<LONGLONG>::min();
constexpr ULONGLONG kLo64Max = std::numeric_limits<ULONGLONG>::max();
constexpr BYTE kNeg = DECIMAL_NEG;

// A DECIMAL taken apart for comparison. Equality is field by field, so 1.5 as 15 with scale 1
// differs from 150 with scale 2; the tables can thus check the form of a result as well as its
// value. Sign and scale are widened to int so that they print as numbers, not characters.
struct Parts {
  int sign = 0;
  int scale = 0;
  ULONG hi = 0;
  ULONGLONG lo = 0;
  bool operator==(const Parts&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Parts. It supplies readable output when two values differ.
void PrintTo(const Parts& p, std::ostream* os) {
  *os << "sign " << p.sign << " scale " << p.scale << " hi " << p.hi << " lo " << p.lo;
}
Parts DecimalParts(const VARIANT& v) {
  return {v.decVal.sign, v.decVal.scale, v.decVal.Hi32, v.decVal.Lo64};
}

// Checks the rounding and limits of the three kinds at the edge of each integer width. A DECIMAL
// with scale above 28 or a stray sign bit is malformed, and that is reported as E_INVALIDARG
// rather than as an overflow or a mismatch.
TEST(VariantChangeTypeFromCyDateDecimal, ToIntegersRoundTiesToEvenAndOverflowAtTheEdges) {
  CY cy{};
  cy.int64 = 35000;
  DATE date = -2.5;
  DECIMAL dec = DecimalOf(0, 1, 0, 25);
  VARIANT inner = Cy(-25000);
  // 21474836474999 ten-thousandths is 2147483647.4999 and rounds down to the limit; one more makes
  // the tie that rounds past it. The long DECIMAL is 2.5 plus 1E-28, so its last digit alone turns
  // 2 into 3. High word 1 with scale 19 is 2^64 / 10^19, about 1.84, which gives -2 with the sign.
  ExpectConversions<LONG>(
      {
          {"CY 2.5", Cy(25000), S_OK, 2},
          {"CY 3.5", Cy(35000), S_OK, 4},
          {"CY -2.5", Cy(-25000), S_OK, -2},
          {"CY 2.5001", Cy(25001), S_OK, 3},
          {"CY largest I4", Cy(21474836474999), S_OK, 2147483647},
          {"CY ties past the largest I4", Cy(21474836475000), DISP_E_OVERFLOW},
          {"CY ties to the smallest I4", Cy(-21474836485000), S_OK, std::numeric_limits<LONG>::min()},
          {"CY below the smallest I4", Cy(-21474836485001), DISP_E_OVERFLOW},
          {"CY max", Cy(kCyMax), DISP_E_OVERFLOW},
          {"DECIMAL 2.5", Dec(0, 1, 0, 25), S_OK, 2},
          {"DECIMAL 3.5", Dec(0, 1, 0, 35), S_OK, 4},
          {"DECIMAL -2.5", Dec(kNeg, 1, 0, 25), S_OK, -2},
          {"DECIMAL just over a half", Dec(0, 28, 0x50C783EB, 0x9B5C85F2A8000001), S_OK, 3},
          {"DECIMAL 96-bit", Dec(0, 0, 1, 0), DISP_E_OVERFLOW},
          {"DECIMAL 96-bit scaled down", Dec(kNeg, 19, 1, 0), S_OK, -2},
          {"DATE 2.5", Date(2.5), S_OK, 2},
          {"DATE -3.5", Date(-3.5), S_OK, -4},
          {"CY ref", Ref(VT_CY, &cy), S_OK, 4},
          {"DATE ref", Ref(VT_DATE, &date), S_OK, -2},
          {"DECIMAL ref", Ref(VT_DECIMAL, &dec), S_OK, 2},
          {"VARIANT ref to CY", Ref(VT_VARIANT, &inner), S_OK, -2},
          {"DECIMAL scale 29", Dec(0, 29, 0, 1), E_INVALIDARG},
          {"DECIMAL stray sign bit", Dec(0x01, 0, 0, 1), E_INVALIDARG},
      },
      VT_I4, ReadI4);
  // At 8 bits, -128.5 ties to the even -128 and fits, while 127.5 ties to 128 and does not. One
  // more ten-thousandth below -128.5 is enough to overflow.
  ExpectConversions<signed char>(
      {
          {"CY 127.4999", Cy(1274999), S_OK, 127},
          {"CY 127.5", Cy(1275000), DISP_E_OVERFLOW},
          {"CY -128.5", Cy(-1285000), S_OK, -128},
          {"CY -128.5001", Cy(-1285001), DISP_E_OVERFLOW},
          {"DECIMAL 128", Dec(0, 0, 0, 128), DISP_E_OVERFLOW},
          {"DATE -129", Date(-129), DISP_E_OVERFLOW},
      },
      VT_I1, [](const VARIANT& v) { return static_cast<signed char>(v.cVal); });
  ExpectConversions<SHORT>(
      {
          {"CY 32767.4999", Cy(327674999), S_OK, 32767},
          {"CY 32767.5", Cy(327675000), DISP_E_OVERFLOW},
          {"DECIMAL -32768.5", Dec(kNeg, 1, 0, 327685), S_OK, -32768},
          {"DECIMAL -32768.51", Dec(kNeg, 2, 0, 3276851), DISP_E_OVERFLOW},
          {"DATE 32768", Date(32768), DISP_E_OVERFLOW},
      },
      VT_I2, [](const VARIANT& v) { return v.iVal; });
  // An unsigned target accepts a slightly negative source as long as it rounds to zero: -0.5 ties
  // to 0, but -0.5001 rounds to -1 and is refused.
  ExpectConversions<BYTE>(
      {
          {"CY 255.4999", Cy(2554999), S_OK, 255},
          {"CY 255.5", Cy(2555000), DISP_E_OVERFLOW},
          {"CY -0.5", Cy(-5000), S_OK, 0},
          {"CY -0.5001", Cy(-5001), DISP_E_OVERFLOW},
          {"DECIMAL 256", Dec(0, 0, 0, 256), DISP_E_OVERFLOW},
          {"DATE 255.5", Date(255.5), DISP_E_OVERFLOW},
      },
      VT_UI1, [](const VARIANT& v) { return v.bVal; });
  // The magnitude 2^63 fits when the sign is negative and overflows when it is positive, so the
  // limit check has to take the sign into account.
  ExpectConversions<LONGLONG>(
      {
          {"CY min", Cy(kCyMin), S_OK, -922337203685478LL},
          {"DECIMAL largest I8", Dec(0, 0, 0, 0x7FFFFFFFFFFFFFFF), S_OK,
           std::numeric_limits<LONGLONG>::max()},
          {"DECIMAL 2^63", Dec(0, 0, 0, 0x8000000000000000), DISP_E_OVERFLOW},
          {"DECIMAL -2^63", Dec(kNeg, 0, 0, 0x8000000000000000), S_OK,
           std::numeric_limits<LONGLONG>::min()},
      },
      VT_I8, [](const VARIANT& v) { return v.llVal; });
  // High word 9 with low word 2^64 - 5 is 10 * 2^64 - 5; at scale 1 that is 2^64 - 0.5, a tie that
  // rounds up out of range. Taking 1 from the low word gives 2^64 - 0.6, which rounds down to the
  // largest value.
  ExpectConversions<ULONGLONG>(
      {
          {"DECIMAL largest UI8", Dec(0, 0, 0, kLo64Max), S_OK, kLo64Max},
          {"DECIMAL largest UI8 and a half", Dec(0, 1, 9, 0xFFFFFFFFFFFFFFFB), DISP_E_OVERFLOW},
          {"DECIMAL largest UI8 and 0.4", Dec(0, 1, 9, 0xFFFFFFFFFFFFFFFA), S_OK, kLo64Max},
      },
      VT_UI8, [](const VARIANT& v) { return v.ullVal; });
}

TEST(VariantChangeTypeFromCyDateDecimal, ToRealsAndBool) {
  // The expected literals are themselves rounded by the language to the nearest double, so these
  // rows ask for the closest double to the exact quotient. The largest DECIMAL, 2^96 - 1, exceeds
  // a double's precision but not its range.
  ExpectConversions<DOUBLE>(
      {
          {"CY 1.5", Cy(15000), S_OK, 1.5},
          {"CY 0.0001", Cy(1), S_OK, 0.0001},
          {"CY max", Cy(kCyMax), S_OK, 922337203685477.5807},
          {"DECIMAL 1E-28", Dec(kNeg, 28, 0, 1), S_OK, -1e-28},
          {"DECIMAL max", Dec(0, 0, 0xFFFFFFFF, kLo64Max), S_OK, 79228162514264337593543950335.0},
          {"DATE", Date(36526.75), S_OK, 36526.75},
      },
      VT_R8, [](const VARIANT& v) { return v.dblVal; });
  ExpectConversions<FLOAT>({{"DECIMAL 0.1", Dec(0, 1, 0, 1), S_OK, 0.1f}}, VT_R4,
                           [](const VARIANT& v) { return v.fltVal; });
  // The smallest nonzero amounts, 0.0001 and 1E-28, must count as true, so the digits are tested
  // rather than a rounded value. A DECIMAL with its sign set and no digits is still zero, hence
  // false.
  ExpectConversions<VARIANT_BOOL>(
      {
          {"CY zero", Cy(0), S_OK, VARIANT_FALSE},
          {"CY 0.0001", Cy(1), S_OK, VARIANT_TRUE},
          {"DECIMAL negative zero", Dec(kNeg, 3, 0, 0), S_OK, VARIANT_FALSE},
          {"DECIMAL 1E-28", Dec(0, 28, 0, 1), S_OK, VARIANT_TRUE},
          {"DATE zero", Date(0), S_OK, VARIANT_FALSE},
          {"DATE noon", Date(0.5), S_OK, VARIANT_TRUE},
      },
      VT_BOOL, [](const VARIANT& v) { return v.boolVal; });
}

TEST(VariantChangeTypeFromCyDateDecimal, ToBstr) {
  // Trailing zeros of a DECIMAL are dropped, so 150 at scale 2 reads "1.5". Day 0 of a DATE is
  // 12/30/1899 and is left out, so a value within it shows as a time; whole days show no time. The
  // fraction counts forward even on negative days: -1.25 is 6 AM on 12/29/1899. 1.9999999 is under
  // a hundredth of a second short of midnight and rounds to the next day.
  ExpectConversions<std::u16string>(
      {
          {"CY 1.5", Cy(15000), S_OK, u"1.5"},
          {"CY -0.0001", Cy(-1), S_OK, u"-0.0001"},
          {"CY 12", Cy(120000), S_OK, u"12"},
          {"CY zero", Cy(0), S_OK, u"0"},
          {"CY max", Cy(kCyMax), S_OK, u"922337203685477.5807"},
          {"CY min", Cy(kCyMin), S_OK, u"-922337203685477.5808"},
          {"DECIMAL trailing zeros", Dec(0, 2, 0, 150), S_OK, u"1.5"},
          {"DECIMAL -12", Dec(kNeg, 0, 0, 12), S_OK, u"-12"},
          {"DECIMAL 1E-28", Dec(0, 28, 0, 1), S_OK, u"0.0000000000000000000000000001"},
          {"DECIMAL max", Dec(0, 0, 0xFFFFFFFF, kLo64Max), S_OK,
           u"79228162514264337593543950335"},
          {"DECIMAL negative zero", Dec(kNeg, 5, 0, 0), S_OK, u"0"},
          {"DATE zero", Date(0), S_OK, u"12:00:00 AM"},
          {"DATE day 1", Date(1), S_OK, u"12/31/1899"},
          {"DATE day 1 noon", Date(1.5), S_OK, u"12/31/1899 12:00:00 PM"},
          {"DATE evening", Date(36526.75), S_OK, u"1/1/2000 6:00:00 PM"},
          {"DATE afternoon", Date(45000 + 13.5 / 24), S_OK, u"3/15/2023 1:30:00 PM"},
          {"DATE time only", Date(1.0 / 3), S_OK, u"8:00:00 AM"},
          {"DATE before day 0", Date(-1.25), S_OK, u"12/29/1899 6:00:00 AM"},
          {"DATE rounds to the next day", Date(1.9999999), S_OK, u"1/1/1900"},
          {"DATE last day", Date(2958465), S_OK, u"12/31/9999"},
          {"DATE past the last day", Date(2958466), E_INVALIDARG},
          {"DATE NaN", Date(std::numeric_limits<double>::quiet_NaN()), E_INVALIDARG},
      },
      VT_BSTR, TextOf);
}

TEST(VariantChangeTypeToCy, RoundsToFourPlacesAndOverflowsPastTheRange) {
  // This is -1.23455. In ten-thousandths it is -12345.5, a tie, and the even neighbour is -12346.
  DECIMAL dec = DecimalOf(kNeg, 5, 0, 123455);
  // Sources are scaled by 10000, so the limit comes early: 922337203685477 becomes
  // 9223372036854770000 and fits, the next integer does not. Text is rounded at the fourth place
  // from its exact digits: ...5807 and a half would become ...5808, one past the maximum, while
  // the negative counterpart ties to ...5808, the minimum itself.
  ExpectConversions<LONGLONG>(
      {
          {"I4", I4(-5), S_OK, -50000},
          {"I8 largest", I8(922337203685477), S_OK, 9223372036854770000},
          {"I8 past the largest", I8(922337203685478), DISP_E_OVERFLOW},
          {"UI8 max", UI8(kLo64Max), DISP_E_OVERFLOW},
          {"BOOL true", Bool(true), S_OK, -10000},
          {"EMPTY", Make(VT_EMPTY), S_OK, 0},
          {"R8 1.5", R8(1.5), S_OK, 15000},
          {"R8 1.23456", R8(1.23456), S_OK, 12346},
          {"R8 near the largest", R8(922337203685477.5), S_OK, 9223372036854775000},
          {"R8 1e15", R8(1e15), DISP_E_OVERFLOW},
          {"R8 NaN", R8(std::numeric_limits<double>::quiet_NaN()), DISP_E_OVERFLOW},
          {"DATE", Date(1.5), S_OK, 15000},
          {"DECIMAL tie to even", Ref(VT_DECIMAL, &dec), S_OK, -12346},
          {"DECIMAL past the range", Dec(0, 0, 0, 922337203685478), DISP_E_OVERFLOW},
          {"CY", Cy(kCyMin), S_OK, kCyMin},
          {"BSTR tie to even up", Text(u"1.23455"), S_OK, 12346},
          {"BSTR tie to even down", Text(u"1.23445"), S_OK, 12344},
          {"BSTR largest", Text(u"922337203685477.5807"), S_OK, kCyMax},
          {"BSTR ties past the largest", Text(u"922337203685477.58075"), DISP_E_OVERFLOW},
          {"BSTR smallest", Text(u"-922337203685477.5808"), S_OK, kCyMin},
          {"BSTR ties to the smallest", Text(u"-922337203685477.58085"), S_OK, kCyMin},
          {"BSTR below the smallest", Text(u"-922337203685477.58086"), DISP_E_OVERFLOW},
          {"BSTR parentheses", Text(u"(1.5)"), S_OK, -15000},
          {"BSTR abc", Text(u"abc"), DISP_E_TYPEMISMATCH},
      },
      VT_CY, [](const VARIANT& v) { return v.cyVal.int64; });
}

TEST(VariantChangeTypeToDecimal, HoldsNinetySixBitsAndTwentyEightPlaces) {
  // A double is first cut to 15 significant digits, so 0.1 + 0.2 becomes exactly 0.3, although its
  // text form keeps the longer digits. A CY keeps scale 4 and a DECIMAL its own scale, trailing
  // zeros included. From text, digits beyond 28 places are rounded to even: 1.5E-28 becomes 2E-28,
  // and half of 1E-28 becomes plain zero with scale 0. The maximum is odd, so adding a half rounds
  // past it.
  ExpectConversions<Parts>(
      {
          {"I4", I4(-5), S_OK, {kNeg, 0, 0, 5}},
          {"I8 min", I8(std::numeric_limits<LONGLONG>::min()), S_OK, {kNeg, 0, 0, 1ULL << 63}},
          {"UI8 max", UI8(kLo64Max), S_OK, {0, 0, 0, kLo64Max}},
          {"BOOL true", Bool(true), S_OK, {kNeg, 0, 0, 1}},
          {"R8 0.1", R8(0.1), S_OK, {0, 1, 0, 1}},
          {"R8 to 15 digits", R8(0.1 + 0.2), S_OK, {0, 1, 0, 3}},
          {"R8 7E28", R8(7e28), S_OK, {0, 0, 0xE22EA493, 0xB30310A770000000}},
          {"R8 1E29", R8(1e29), DISP_E_OVERFLOW},
          {"R8 infinity", R8(std::numeric_limits<double>::infinity()), DISP_E_OVERFLOW},
          {"R4 0.1", R4(0.1f), S_OK, {0, 1, 0, 1}},
          {"CY keeps four places", Cy(15000), S_OK, {0, 4, 0, 15000}},
          {"DECIMAL as it is", Dec(0, 2, 0, 150), S_OK, {0, 2, 0, 150}},
          {"DATE", Date(-1.25), S_OK, {kNeg, 2, 0, 125}},
          {"BSTR max", Text(u"79228162514264337593543950335"), S_OK,
           {0, 0, 0xFFFFFFFF, kLo64Max}},
          {"BSTR min", Text(u"-79228162514264337593543950335"), S_OK,
           {kNeg, 0, 0xFFFFFFFF, kLo64Max}},
          {"BSTR past the max", Text(u"79228162514264337593543950336"), DISP_E_OVERFLOW},
          {"BSTR ties past the max", Text(u"79228162514264337593543950335.5"), DISP_E_OVERFLOW},
          {"BSTR max and a fraction", Text(u"79228162514264337593543950335.4"), S_OK,
           {0, 0, 0xFFFFFFFF, kLo64Max}},
          {"BSTR max with 28 places", Text(u"7.9228162514264337593543950335"), S_OK,
           {0, 28, 0xFFFFFFFF, kLo64Max}},
          {"BSTR smallest", Text(u"0.0000000000000000000000000001"), S_OK, {0, 28, 0, 1}},
          {"BSTR tie below the smallest", Text(u"0.00000000000000000000000000005"), S_OK,
           {0, 0, 0, 0}},
          {"BSTR tie at 28 places", Text(u"0.00000000000000000000000000015"), S_OK,
           {0, 28, 0, 2}},
          {"BSTR rounds to fewer places", Text(u"9.99999999999999999999999999999"), S_OK,
           {0, 0, 0, 10}},
          {"BSTR 1E28", Text(u"1e28"), S_OK, {0, 0, 0x204FCE5E, 0x3E25026110000000}},
          {"BSTR trailing sign", Text(u"1.5-"), S_OK, {kNeg, 1, 0, 15}},
          {"BSTR hexadecimal", Text(u"&HFF"), S_OK, {0, 0, 0, 255}},
          {"BSTR abc", Text(u"abc"), DISP_E_TYPEMISMATCH},
      },
      VT_DECIMAL, DecimalParts);
}

TEST(VariantChangeTypeToDate, IsTheNumberWithinTheCalendarRange) {
  // A DATE is the number itself, accepted when it lies above -657435 and below 2958466, so
  // fractions of the first and last day pass. Here a number outside is an overflow, whereas the
  // text conversion reports an out-of-range DATE as E_INVALIDARG. Text is refused even when it is
  // a plain number.
  ExpectConversions<DOUBLE>(
      {
          {"I4", I4(5), S_OK, 5.0},
          {"I4 past the last day", I4(3000000), DISP_E_OVERFLOW},
          {"R8 last moment", R8(2958465.99), S_OK, 2958465.99},
          {"R8 past the last day", R8(2958466.0), DISP_E_OVERFLOW},
          {"R8 first day, evening", R8(-657434.9), S_OK, -657434.9},
          {"R8 before the first day", R8(-657435.0), DISP_E_OVERFLOW},
          {"R8 NaN", R8(std::numeric_limits<double>::quiet_NaN()), DISP_E_OVERFLOW},
          {"CY", Cy(15000), S_OK, 1.5},
          {"DECIMAL", Dec(0, 1, 0, 25), S_OK, 2.5},
          {"BOOL true", Bool(true), S_OK, -1.0},
          {"EMPTY", Make(VT_EMPTY), S_OK, 0.0},
          {"BSTR is not read as a date", Text(u"1"), DISP_E_TYPEMISMATCH},
      },
      VT_DATE, [](const VARIANT& v) { return v.date; });
}

TEST(VariantCopy, CopiesDecimalsWhole) {
  // Distinct bits in both words, plus a sign and a scale, make a partial copy visible. A DECIMAL
  // shares storage with vt itself, so copying an ordinary payload member would lose part of the
  // number.
  VARIANT src = Dec(kNeg, 3, 0x12345678, 0x9ABCDEF012345678);
  VARIANT dest = Text(u"old");
  ASSERT_EQ(VariantCopy(&dest, &src), S_OK);
  EXPECT_EQ(dest.vt, VT_DECIMAL);
  // Compares the fields rather than the value, so the scale of 3 has to survive as well. The
  // string dest held before must have been freed by the copy.
  EXPECT_EQ(DecimalParts(dest), DecimalParts(src));
  EXPECT_EQ(VariantClear(&dest), S_OK);
  EXPECT_EQ(dest.vt, VT_EMPTY);
}

// ---- the platform's number forms in text ----

TEST(VariantChangeType, TextTakesThePlatformNumberForms) {
  // Parentheses or a trailing minus negate, but they do not combine with each other or with a
  // leading sign, and no blank may stand inside the form. Hexadecimal and octal take the width of
  // the target: &HFFFFFFFF fills 32 bits and gives -1, while &HFFFF does not and stays 65535. A
  // bad digit is a mismatch even after too many digits, so the whole text is checked before
  // overflow is reported.
  ExpectConversions<LONG>(
      {
          {"trailing minus", Text(u"5-"), S_OK, -5},
          {"trailing plus", Text(u"5+"), S_OK, 5},
          {"trailing minus after exponent", Text(u"1.5e1-"), S_OK, -15},
          {"parentheses", Text(u" (5) "), S_OK, -5},
          {"parentheses around zero", Text(u"(0)"), S_OK, 0},
          {"blanks of every kind", Text(u"\r\n\v\f\t5\t\r\n"), S_OK, 5},
          {"hexadecimal", Text(u"&H10"), S_OK, 16},
          {"hexadecimal in lower case", Text(u" &hfF "), S_OK, 255},
          {"octal", Text(u"&O17"), S_OK, 15},
          {"octal in lower case", Text(u"&o777"), S_OK, 511},
          {"hexadecimal largest", Text(u"&H7FFFFFFF"), S_OK, 2147483647},
          {"hexadecimal filling 32 bits", Text(u"&HFFFFFFFF"), S_OK, -1},
          {"hexadecimal sign bit", Text(u"&H80000000"), S_OK, std::numeric_limits<LONG>::min()},
          {"octal filling 32 bits", Text(u"&O37777777777"), S_OK, -1},
          {"hexadecimal 16 bits", Text(u"&HFFFF"), S_OK, 65535},
          {"hexadecimal past 32 bits", Text(u"&H100000000"), DISP_E_OVERFLOW},
          {"hexadecimal filling 64 bits", Text(u"&HFFFFFFFFFFFFFFFF"), DISP_E_OVERFLOW},
          {"hexadecimal past 64 bits", Text(u"&H10000000000000000"), DISP_E_OVERFLOW},
          {"two signs", Text(u"-5-"), DISP_E_TYPEMISMATCH},
          {"sign inside parentheses", Text(u"(-5)"), DISP_E_TYPEMISMATCH},
          {"blank inside parentheses", Text(u"( 5)"), DISP_E_TYPEMISMATCH},
          {"open parenthesis", Text(u"(5"), DISP_E_TYPEMISMATCH},
          {"close parenthesis", Text(u"5)"), DISP_E_TYPEMISMATCH},
          {"parentheses and sign", Text(u"(5)-"), DISP_E_TYPEMISMATCH},
          {"double sign", Text(u"--5"), DISP_E_TYPEMISMATCH},
          {"blank before trailing sign", Text(u"5 -"), DISP_E_TYPEMISMATCH},
          {"lone sign and parentheses", Text(u"()"), DISP_E_TYPEMISMATCH},
          {"signed hexadecimal", Text(u"-&H10"), DISP_E_TYPEMISMATCH},
          {"hexadecimal with sign", Text(u"&H-10"), DISP_E_TYPEMISMATCH},
          {"hexadecimal without digits", Text(u"&H"), DISP_E_TYPEMISMATCH},
          {"hexadecimal bad digit", Text(u"&HG"), DISP_E_TYPEMISMATCH},
          {"hexadecimal fraction", Text(u"&H1.5"), DISP_E_TYPEMISMATCH},
          {"octal bad digit", Text(u"&O8"), DISP_E_TYPEMISMATCH},
          {"bad digit after too many", Text(u"&H10000000000000000G"), DISP_E_TYPEMISMATCH},
          {"other prefix", Text(u"&X10"), DISP_E_TYPEMISMATCH},
          {"C prefix", Text(u"0x10"), DISP_E_TYPEMISMATCH},
          {"currency symbol", Text(u"$5"), DISP_E_TYPEMISMATCH},
      },
      VT_I4, ReadI4);
  // Hexadecimal and octal fill a signed kind's width as two's complement, and no more.
  ExpectConversions<SHORT>(
      {
          {"filling 16 bits", Text(u"&HFFFF"), S_OK, -1},
          {"sign bit", Text(u"&H8000"), S_OK, -32768},
          {"past 16 bits", Text(u"&H10000"), DISP_E_OVERFLOW},
          {"decimal is not wrapped", Text(u"65535"), DISP_E_OVERFLOW},
      },
      VT_I2, [](const VARIANT& v) { return v.iVal; });
  // &O200 is 128, the top bit of eight, and reads as -128.
  ExpectConversions<signed char>({{"filling 8 bits", Text(u"&HFF"), S_OK, -1},
                                  {"sign bit", Text(u"&O200"), S_OK, -128}},
                                 VT_I1, [](const VARIANT& v) { return static_cast<signed char>(v.cVal); });
  // The digits that overflowed VT_I4 exactly fill this kind, so the same text is accepted and
  // gives -1.
  ExpectConversions<LONGLONG>({{"filling 64 bits", Text(u"&HFFFFFFFFFFFFFFFF"), S_OK, -1}}, VT_I8,
                              [](const VARIANT& v) { return v.llVal; });
  // An unsigned target has no sign bit to fill, so the digits that give -1 as VT_I2 keep their
  // plain value.
  ExpectConversions<USHORT>({{"unsigned", Text(u"&HFFFF"), S_OK, 65535}}, VT_UI2,
                            [](const VARIANT& v) { return v.uiVal; });
  ExpectConversions<BYTE>({{"unsigned past 8 bits", Text(u"&H100"), DISP_E_OVERFLOW}}, VT_UI1,
                          [](const VARIANT& v) { return v.bVal; });
  // A real has no bit width to wrap in, so &HFFFF is 65535 and not -1.
  ExpectConversions<DOUBLE>({{"real", Text(u"&HFFFF"), S_OK, 65535.0},
                             {"real parentheses", Text(u"(2.5e-1)"), S_OK, -0.25}},
                            VT_R8, [](const VARIANT& v) { return v.dblVal; });
  // The parentheses make this -1, which is nonzero and hence true; the prefixed zero shows that
  // the digits decide, not the mere presence of text.
  ExpectConversions<VARIANT_BOOL>({{"zero", Text(u"&H0"), S_OK, VARIANT_FALSE},
                                   {"parentheses", Text(u"(1)"), S_OK, VARIANT_TRUE}},
                                  VT_BOOL, [](const VARIANT& v) { return v.boolVal; });
}

}  // namespace
