// Numbers in text converted by VariantChangeType, against the C library's correctly rounded
// strtod/strtof and, for integers, an exact-enough long double where one exists.
#include <platform/bstr.h>
#include <platform/variant.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"

using fuzz_support::Check;

namespace {

// The invariant number form: [+|-]digits[.digits][(e|E)[+|-]digits], at least one digit.
bool IsNumber(const std::string& text) {
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  std::size_t digits = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos, ++digits;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos, ++digits;
  }
  if (digits == 0) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    std::size_t exponentDigits = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return pos == text.size();
}

// Significant digits of the mantissa (leading and trailing zeros aside).
std::size_t SignificantDigits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0;
  return digits.find_last_not_of('0') - first + 1;
}

HRESULT Convert(const std::u16string& text, VARTYPE vt, VARIANT* out) {
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  VariantInit(out);
  const HRESULT hr = VariantChangeType(out, &source, 0, vt);
  VariantClear(&source);
  return hr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 20000) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::u16string wide(text.begin(), text.end());
  VARIANT real;
  const HRESULT realResult = Convert(wide, VT_R8, &real);
  if (!IsNumber(text)) {
    // Anything else is no number, leaving aside the other forms text may take: blanks around
    // one (a no-break space, byte 0xA0 here, counts as a leading one), a trailing sign,
    // parentheses, and the &H / &O prefixes.
    const bool otherForm = text.find_first_of(" \t\r\n\v\f()&\xA0") != std::string::npos ||
                           (!text.empty() && (text.back() == '+' || text.back() == '-'));
    if (!otherForm && text.find('\0') == std::string::npos) {
      Check(realResult == DISP_E_TYPEMISMATCH, "text that is no number was converted");
    }
    return 0;
  }

  errno = 0;
  const double expected = std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(expected)) {
    Check(realResult == DISP_E_OVERFLOW, "R8: no overflow past the largest double");
  } else {
    Check(realResult == S_OK && real.vt == VT_R8, "R8: a number was refused");
    Check(real.dblVal == expected, "R8: not the correctly rounded double");
  }

  VARIANT single;
  const HRESULT singleResult = Convert(wide, VT_R4, &single);
  errno = 0;
  const float expectedSingle = std::strtof(text.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(expectedSingle)) {
    Check(singleResult == DISP_E_OVERFLOW, "R4: no overflow past the largest float");
  } else {
    Check(singleResult == S_OK && single.fltVal == expectedSingle,
          "R4: not the correctly rounded float");
  }

  // With at most 18 significant digits, a 64-bit long double mantissa tells every such number
  // apart from the half-way points between integers, so rounding it gives the exact answer.
  VARIANT integer;
  const HRESULT integerResult = Convert(wide, VT_I8, &integer);
  if (SignificantDigits(text) <= 18) {
    const long double value = std::strtold(text.c_str(), nullptr);
    if (std::fabs(value) < 4.0e18L) {
      Check(integerResult == S_OK, "I8: a number in range was refused");
      Check(static_cast<long double>(integer.llVal) == std::nearbyintl(value),
            "I8: not rounded to the nearest integer, ties to even");
    } else if (std::fabs(value) > 1.0e19L) {
      Check(integerResult == DISP_E_OVERFLOW, "I8: no overflow past the largest integer");
    }
  }
  return 0;
}
