// Registry texts of an earlier installation, in one of the two views.
#pragma once

#include <platform/registry.h>

#include <string>

namespace pelmora {

// This library answers as a 32-bit installer library would: its 32-bit reads name the 32-bit
// view explicitly, since "no flag" would mean the native 64-bit view to this 64-bit build.
enum class RegistryView : REGSAM {
  k32Bit = KEY_WOW64_32KEY,
  k64Bit = KEY_WOW64_64KEY,
};

// Reads HKLM\key\name in the view: found only when the value fits a 260-byte buffer and the text
// before its first NUL is not empty. The value's type is not looked at.
bool ReadRegistryText(RegistryView view, const char* key, const char* name, std::string* text);

}  // namespace pelmora
