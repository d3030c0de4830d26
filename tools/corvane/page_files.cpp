/*
 * Finds the page's embedded files by name and gives each its content type, taken from the
 * extension.
 */
#include "tools/corvane/page_files.h"

#include <map>
#include <string>

namespace corvane_cli {

// The extension runs from the last dot and is compared case by case, so "a.min.js" is script while
// "A.JS" falls back to plain bytes.
std::string_view ContentTypeOf(std::string_view name) {
  static const std::map<std::string, std::string_view, std::less<>> types = {
      {".html", "text/html; charset=utf-8"},      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},              {".svg", "image/svg+xml"},
      {".png", "image/png"},                      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"}};
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const auto found = types.find(name.substr(dot));
  return found == types.end() ? "application/octet-stream" : found->second;
}

const PageFile* FindPageFile(std::string_view name) {
  // Built on the first call and kept until the program ends, so the pointers handed out stay valid
  // and callers must not free them.
  static const std::map<std::string, PageFile, std::less<>> table = [] {
    std::map<std::string, PageFile, std::less<>> files;
    for (const EmbeddedFile& file : EmbeddedPageFiles())
      files.emplace(std::string(file.name), PageFile{file.bytes, ContentTypeOf(file.name)});
    return files;
  }();
  const auto found = table.find(name);
  return found == table.end() ? nullptr : &found->second;
}

}  // namespace corvane_cli
