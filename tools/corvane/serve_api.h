// The JSON API of `corvane serve` below /api/: each reading endpoint answers with exactly what
// the command of its name prints with --json, each edit runs the command's own change through the
// edit facility. See the manual page's "JSON API" section.
#pragma once

#include "tools/corvane/served_store.h"

#include <map>
#include <string>

namespace corvane_cli {

// The query's parameters, decoded (the HTTP library's own form).
using QueryParams = std::multimap<std::string, std::string>;

struct ApiAnswer {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::string version;  // X-Corvane-Version: the file's state the answer was computed from
};

// A GET below /api/.
ApiAnswer AnswerRead(ServedStore& store, const std::string& path, const QueryParams& query);

// A POST to one of the edit endpoints, with its JSON body.
ApiAnswer AnswerEdit(ServedStore& store, const std::string& path, const std::string& body);

}  // namespace corvane_cli
