// How a C++ type of the platform's declarations is written in C: references become pointers,
// classes their C names. The C view's checks are written with it, so they state what the C++
// compiler sees, not what someone copied.
#pragma once

#include <platform/platform.h>

#include <string>
#include <type_traits>

namespace corvane::c_view {

// Declared ahead because FunctionPointerSpelling calls it, while its own definition needs the
// helpers in between.
template <class T>
std::string CSpelling();

// Compares exact types, so const must already be gone when it is called. char16_t shares the
// spelling of unsigned short.
template <class T>
std::string FundamentalSpelling() {
  if constexpr (std::is_void_v<T>) return "void";
  else if constexpr (std::is_same_v<T, char>) return "char";
  else if constexpr (std::is_same_v<T, unsigned char>) return "unsigned char";
  else if constexpr (std::is_same_v<T, short>) return "short";
  else if constexpr (std::is_same_v<T, unsigned short> || std::is_same_v<T, char16_t>) return "unsigned short";
  else if constexpr (std::is_same_v<T, int>) return "int";
  else if constexpr (std::is_same_v<T, unsigned>) return "unsigned int";
  else if constexpr (std::is_same_v<T, long>) return "long";
  else if constexpr (std::is_same_v<T, unsigned long>) return "unsigned long";
  else if constexpr (std::is_same_v<T, long long>) return "long long";
  else if constexpr (std::is_same_v<T, unsigned long long>) return "unsigned long long";
  else if constexpr (std::is_same_v<T, float>) return "float";
  else if constexpr (std::is_same_v<T, double>) return "double";
  else static_assert(!sizeof(T), "a type the C view does not know");
}

// A class has to be listed here before it can be spelled. The static_assert depends on T, so it
// stops the build only when an unlisted class is actually asked for.
template <class T>
std::string ClassSpelling() {
  if constexpr (std::is_same_v<T, GUID>) return "GUID";
  else if constexpr (std::is_same_v<T, VARIANT>) return "VARIANT";
  else if constexpr (std::is_same_v<T, IUnknown>) return "IUnknown";
  else if constexpr (std::is_same_v<T, IErrorInfo>) return "IErrorInfo";
  else if constexpr (std::is_same_v<T, ICreateErrorInfo>) return "ICreateErrorInfo";
  else if constexpr (std::is_same_v<T, RegistryKeyHandle>) return "struct RegistryKeyHandle";
  else static_assert(!sizeof(T), "a class the C view does not know");
}

// Only the argument's type matters; its value is not used. A function long(const GUID&, void**)
// gives "long (*)(GUID const*, void**)".
template <class Result, class... Params>
std::string FunctionPointerSpelling(Result (*)(Params...)) {
  std::string text = CSpelling<Result>() + " (*)(";
  if constexpr (sizeof...(Params) == 0) {
    // Empty parentheses would leave the parameters unspecified in C before C23.
    text += "void";
  } else {
    // The fold runs left to right, and first is cleared after the first type, so commas fall only
    // between types.
    bool first = true;
    ((text += (first ? "" : ", ") + CSpelling<Params>(), first = false), ...);
  }
  return text + ")";
}

// Peels one layer per call and recurses on the rest. const VARIANT& becomes const VARIANT*, then
// the star is put after the spelling of const VARIANT, giving "VARIANT const*".
template <class T>
std::string CSpelling() {
  if constexpr (std::is_reference_v<T>) {
    return CSpelling<std::add_pointer_t<std::remove_reference_t<T>>>();
  } else if constexpr (std::is_pointer_v<T>) {
    // The pointer test also matches a pointer that is itself const, and remove_pointer_t drops
    // that const: char* const is written "char*".
    return CSpelling<std::remove_pointer_t<T>>() + "*";
  } else if constexpr (std::is_const_v<T>) {
    // Const is taken off before the class and fundamental branches, whose comparisons would not
    // match a const type.
    return CSpelling<std::remove_const_t<T>>() + " const";
  } else if constexpr (std::is_class_v<T> || std::is_union_v<T>) {
    return ClassSpelling<T>();
  } else {
    return FundamentalSpelling<T>();
  }
}

}  // namespace corvane::c_view
