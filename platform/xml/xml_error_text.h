// How the parser's and the validator's errors read: one line, with where in the document.
#pragma once

#include <string>

struct _xmlError;

namespace cvplat::xml {

inline constexpr const char* kDtdRefused = "a document type declaration is not accepted in a store file";

// "line L, column C: message" (the parts that are known).
std::string Located(int line, int column, const std::string& message);
// A parse error: its message on one line, with its line and column.
std::string ParseErrorText(const _xmlError* error);
// A schema-validity error: "line L: message".
std::string ValidityErrorText(const _xmlError* error);

}  // namespace cvplat::xml
