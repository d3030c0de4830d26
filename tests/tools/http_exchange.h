// One HTTP exchange over its own connection, with every byte of the request the test's own: a
// Host, an Origin or a path no ordinary client would send is exactly what the server gets.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace cli_testing {

struct HttpReply {
  int status = 0;  // 0 when no answer came
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lowerName) const {
    const auto found = headers.find(lowerName);
    return found == headers.end() ? std::string() : found->second;
  }
};

struct HttpRequest {
  std::string method = "GET";
  std::string target = "/";
  // Sent in this order; a Content-Length for the body and "Connection: close" are added.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

HttpReply Exchange(int port, const HttpRequest& request);

// Text for a query parameter: every byte but letters, digits and -._~ as %XX.
std::string QueryText(const std::string& text);

}  // namespace cli_testing
