/*
 * Renders store warnings as text lines or as a JSON array, both in the order given, and loads a
 * store file as an XML document.
 */
#include "tools/corvane/warning_report.h"

#include "tools/corvane/failure.h"

namespace corvane_cli {

std::string WarningsAsText(const std::string& file, const std::vector<StoreWarning>& warnings) {
  std::string text;
  for (const StoreWarning& warning : warnings) {
    text.append(file);
    // Without a known line the number is left out: "FILE:12: warning: ..." becomes "FILE: warning:
    // ...".
    if (warning.line > 0) text.append(":").append(std::to_string(warning.line));
    text.append(": warning: ").append(warning.message).append("\n");
  }
  return text;
}

Json WarningsAsJson(const std::vector<StoreWarning>& warnings) {
  Json list = Json::array();
  for (const StoreWarning& warning : warnings) {
    Json entry = Json::object();
    // null rather than 0, so that a reader of the JSON cannot take it for a line number.
    entry["line"] = warning.line > 0 ? Json(warning.line) : Json(nullptr);
    entry["path"] = warning.path;
    entry["kind"] = warning.kind;
    entry["message"] = warning.message;
    list.push_back(entry);
  }
  return list;
}

cvplat::xml::Document LoadStoreDocument(const std::string& file) {
  std::string reason;
  cvplat::xml::Document document = cvplat::xml::Load(file, &reason);
  // Callers get only a document that loaded; otherwise the reason Load filled in becomes the
  // failure's text.
  if (!document) throw CommandFailure(file + ": " + reason);
  return document;
}

}  // namespace corvane_cli
