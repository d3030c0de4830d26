/*
 * Decides from a request's extracted facts alone whether it may be answered, and supplies the
 * secret, text and address helpers that decision and the server's start-up rest on. RunServe draws
 * the secrets with RandomToken and fills in the accepted hosts once the port is bound, before it
 * listens. JudgeRequest then runs its checks in order and returns at the first one that fails.
 * Nothing here changes between requests, so concurrent workers can judge without a lock.
 */
#include "tools/corvane/serve_security.h"

#include <arpa/inet.h>
#include <errno.h>
#include <sys/random.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace corvane_cli {
namespace {

const std::vector<std::string_view> kEditEndpoints = {"/api/set", "/api/add", "/api/remove", "/api/bind"};

// A path that holds "..", "." or an empty segment, a backslash or a NUL is refused outright,
// decoded or not, rather than looked up: no file name of the page looks like that.
bool LeavesThePage(std::string_view path) {
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return true;
  // Starts past the leading slash. For "/a/.." the segments are [1,2) "a" and [3,5) "..", and the
  // second is refused.
  size_t start = 1;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment == ".." || segment == ".") return true;
    start = end + 1;
  }
  return false;
}

// Changes ASCII letters only, whatever the locale; bytes of a multibyte character pass through
// untouched.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

bool IsJson(std::string_view contentType) {
  // Parameters after the semicolon don't count: "Application/JSON; charset=utf-8" becomes
  // "application/json". An absent header ends up empty and doesn't match.
  std::string type = Lowered(contentType.substr(0, contentType.find(';')));
  type.erase(0, type.find_first_not_of(' '));
  type.erase(type.find_last_not_of(' ') + 1);
  return type == "application/json";
}

Verdict Refuse(int status, std::string reason, std::string allow = {}) {
  return Verdict{status, std::move(reason), std::move(allow)};
}

}  // namespace

// Matches the whole path exactly, so "/api/set/" is not an edit endpoint and falls under the rules
// for reading.
bool IsEditEndpoint(std::string_view path) {
  return std::find(kEditEndpoints.begin(), kEditEndpoints.end(), path) != kEditEndpoints.end();
}

Verdict JudgeRequest(const ServeRules& rules, const RequestFacts& request) {
  // A name rebound to this machine reaches the server with its own name in Host.
  const std::string host = Lowered(request.host);
  // The hosts must already be in lower case, as RunServe leaves them, because only the request's
  // side is lowered here. An empty list refuses every request.
  if (std::find(rules.hosts.begin(), rules.hosts.end(), host) == rules.hosts.end())
    return Refuse(421, "the Host header does not name this server");
  // The query is no path: a store path in it may hold "\/" and names such as "..".
  const std::string_view target = std::string_view(request.target).substr(0, request.target.find('?'));
  // Both forms are needed: "%2e%2e" shows its dots only in the decoded path.
  if (LeavesThePage(target) || LeavesThePage(request.path))
    return Refuse(400, "the path holds \"..\", \".\" or a backslash; only the page's own files are served");
  // Every text the API answers with is JSON, which holds only UTF-8.
  if (!IsUtf8(request.path) || !std::all_of(request.query.begin(), request.query.end(), IsUtf8))
    return Refuse(400, "the path or the query is not UTF-8");
  const bool api = request.path.starts_with("/api/");
  // The page's own files need no token, so a browser can load them before its scripts send one.
  if (api && !rules.token.empty()) {
    const std::string_view bearer = "Bearer ";
    const std::string& given = request.authorization;
    if (!given.starts_with(bearer) || !SameSecret(std::string_view(given).substr(bearer.size()), rules.token))
      return Refuse(403, "this server needs its token: Authorization: Bearer TOKEN");
  }
  const bool read = request.method == "GET" || request.method == "HEAD";
  // Comes before the general method check, so that a GET to an edit endpoint is told to use POST.
  if (IsEditEndpoint(request.path)) {
    if (request.method != "POST") return Refuse(405, "an edit needs POST", "POST");
    if (!SameSecret(request.csrf, rules.csrf)) return Refuse(403, "the X-Corvane-CSRF header is missing or wrong");
    // Browsers send Origin with every POST; one that names another site is that site's page.
    if (!request.hasOrigin || request.origin != "http://" + host)
      return Refuse(403, "the Origin header is missing or names another site");
    if (!IsJson(request.contentType)) return Refuse(400, "an edit's body is application/json");
    return {};
  }
  if (!read) return Refuse(405, "only GET reads; edits are POST to /api/set, /api/add, /api/remove or /api/bind",
                           "GET, HEAD");
  return {};
}

std::string RandomToken() {
  unsigned char bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    // The kernel may return fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what it already has.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(std::string("cannot draw a random token: ") + std::strerror(errno));
    got += static_cast<size_t>(n);
  }
  static const char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    // High half first: 0xA7 gives "a7", and 32 bytes give 64 characters.
    token.push_back(digits[byte >> 4]);
    token.push_back(digits[byte & 15]);
  }
  return token;
}

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    // The smallest code point that needs this length; anything below it is an overlong form. C0 80
    // decodes to 0, below 0x80, and is refused.
    char32_t code = 0, least = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (length > text.size() - i) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// An empty expected secret matches nothing, not even an empty given one.
bool SameSecret(std::string_view given, std::string_view expected) {
  // The length is no secret (every token has the same), the bytes are.
  if (given.size() != expected.size() || expected.empty()) return false;
  // Gathers the differing bits of all bytes with no early exit, so the time doesn't depend on
  // where the first mismatch lies.
  unsigned char difference = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return difference == 0;
}

// Names other than localhost are not resolved; they count as reaching beyond this machine, and
// RunServe then demands a token.
bool IsLoopback(const std::string& address) {
  if (Lowered(address) == "localhost") return true;
  in_addr v4{};
  // The address is in network order; once converted, its top byte is the first number, 127 for
  // 127.0.0.1.
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

std::string UrlHost(const std::string& address) {
  // Only an IPv6 address holds a colon, and without brackets it would run into the port that
  // follows.
  return address.find(':') == std::string::npos ? address : "[" + address + "]";
}

}  // namespace corvane_cli
