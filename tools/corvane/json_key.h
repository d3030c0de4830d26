// The keys and texts of the tool's JSON: one identifier each, in camelCase, so that scripts can use them as
// field names (jq's .softwareModules, a JavaScript object's members); texts of one line, with no
// trailing blanks.
#pragma once

#include <string>
#include <string_view>

namespace corvane_cli {

// An object model name as a key: "SoftwareModules" -> "softwareModules", "IOResourceDescriptor"
// -> "ioResourceDescriptor", "ProgID" -> "progId", "PublishedAPIs" -> "publishedApis". A leading run
// of capitals is one word; a run of capitals before a lower-case letter ends before its last one.
std::string JsonKey(std::string_view name);

// A message of several lines as one JSON text: each line without its trailing blanks, joined by
// ": ", or by a blank after a line that ends in one ("cannot read the store file F" and the
// store's description under it).
std::string OneLine(std::string_view message);

}  // namespace corvane_cli
