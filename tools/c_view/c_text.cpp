/*
 * Formats integers as hexadecimal C literals and builds GUID initializers out of those, field by
 * field.
 */
#include "tools/c_view/c_text.h"

#include <cstdio>

namespace corvane::c_view {

std::string HexNumber(std::uint64_t value) {
  // Sixteen digits, the prefix and the terminator take 19 bytes, so no 64-bit value is cut short.
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string Identifier(const std::string& type, const std::string& name, const GUID& value) {
  std::string text = "CORVANE_C_ID " + type + " " + name + " = {" + HexNumber(value.Data1) + ", " +
                     HexNumber(value.Data2) + ", " + HexNumber(value.Data3) + ", {";
  for (int i = 0; i < 8; ++i) text += (i ? ", " : "") + HexNumber(value.Data4[i]);
  return text + "}};\n";
}

}  // namespace corvane::c_view
