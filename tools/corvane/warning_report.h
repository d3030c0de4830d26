// How the tool prints store warnings: one a line for people ("FILE:LINE: warning: ..."), or a
// JSON list of {line, path, kind, message}.
#pragma once

#include "tools/corvane/object_model.h"
#include "tools/corvane/store_warnings.h"

#include <string>
#include <vector>

namespace corvane_cli {

std::string WarningsAsText(const std::string& file, const std::vector<StoreWarning>& warnings);
Json WarningsAsJson(const std::vector<StoreWarning>& warnings);

// The file's document, read as the store reads it; throws a refusal naming the file.
cvplat::xml::Document LoadStoreDocument(const std::string& file);

}  // namespace corvane_cli
