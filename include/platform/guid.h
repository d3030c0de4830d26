// 128-bit identifiers (GUID/IID/CLSID) and their text form.
#pragma once

#include <platform/types.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
constexpr bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
constexpr bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace cvplat {
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string GuidToString(REFGUID guid);
// Accepts the braced or unbraced form, any letter case. False when the text is not a GUID.
bool GuidFromString(const std::string& text, GUID* out);

// The order of the GUIDs' bytes as they lie in memory (memcmp's), compared as two big-endian
// halves: every object a class table makes is looked up with it.
struct GuidLess {
  bool operator()(REFGUID a, REFGUID b) const {
    std::uint64_t left[2], right[2];
    std::memcpy(left, &a, sizeof left);
    std::memcpy(right, &b, sizeof right);
    for (int i = 0; i < 2; ++i) {
      if (left[i] == right[i]) continue;
      if constexpr (std::endian::native == std::endian::little) {
        return __builtin_bswap64(left[i]) < __builtin_bswap64(right[i]);
      } else {
        return left[i] < right[i];
      }
    }
    return false;
  }
};
}  // namespace cvplat
