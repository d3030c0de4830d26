// The rules every request to `corvane serve` must keep, as for any web server on the user's
// machine: another site the browser visits, or a host name rebound to this machine, must be
// able neither to read the store through the page's API nor to change it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane_cli {

// What the server answers to, fixed for the whole run.
struct ServeRules {
  std::vector<std::string> hosts;  // the Host values that name this server ("127.0.0.1:8080")
  std::string csrf;                // the per-run token every edit carries in X-Corvane-CSRF
  std::string token;               // the bearer token every /api/ request needs; empty for none
};

// The parts of a request the rules look at; an absent header is empty.
struct RequestFacts {
  std::string method;
  std::string target;  // as sent, before percent-decoding
  std::string path;    // decoded
  std::vector<std::string> query;  // each parameter's name and value, decoded
  std::string host;
  std::string origin;
  std::string csrf;
  std::string authorization;
  std::string contentType;
  bool hasOrigin = false;
};

// A request kept the rules when status is 0; otherwise the 4xx it gets and a one-line reason.
struct Verdict {
  int status = 0;
  std::string reason;
  std::string allow;  // for 405, the methods the path takes
};

Verdict JudgeRequest(const ServeRules& rules, const RequestFacts& request);

// The endpoints that change the store: POST only, each with the CSRF token and this origin.
bool IsEditEndpoint(std::string_view path);

// The most an edit's body may hold.
inline constexpr size_t kBodyLimit = 1024 * 1024;

// 32 random bytes from the kernel, in hexadecimal. Throws when the kernel gives none.
std::string RandomToken();

// Whether text is well-formed UTF-8 (no overlong form, surrogate or code point past U+10FFFF).
bool IsUtf8(std::string_view text);

// Whether two secrets are equal, in a time that does not tell how much of them agrees.
bool SameSecret(std::string_view given, std::string_view expected);

// Whether an address given to --listen reaches this machine only: 127.0.0.0/8, ::1, localhost.
bool IsLoopback(const std::string& address);

// The address as a URL and a Host header write it ("[::1]" for an IPv6 one).
std::string UrlHost(const std::string& address);

}  // namespace corvane_cli
