/*
 * Flattens a libxml2 error message to one line, then puts the position in front as far as it is
 * known.
 */
#include "xml_error_text.h"

#include <libxml/xmlerror.h>

namespace cvplat::xml {
namespace {

// One line of text: libxml2 messages may end in, or contain, line breaks.
std::string OneLine(const char* message, const char* fallback) {
  std::string text = message ? message : fallback;
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string Located(int line, int column, const std::string& message) {
  if (line <= 0) return message;
  std::string text = "line " + std::to_string(line);
  if (column > 0) text += ", column " + std::to_string(column);
  return text + ": " + message;
}

std::string ParseErrorText(const _xmlError* error) {
  // For a parse error libxml2 keeps the column in int2, 0 when it has none.
  return Located(error->line, error->int2, OneLine(error->message, "the document is not well-formed"));
}

std::string ValidityErrorText(const _xmlError* error) {
  const std::string message = OneLine(error->message, "invalid");
  return error->line > 0 ? "line " + std::to_string(error->line) + ": " + message : message;
}

}  // namespace cvplat::xml
