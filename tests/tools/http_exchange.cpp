/*
 * Sends one HTTP/1.1 request to a port on the loopback address and splits the answer into status,
 * headers and body. Exchange joins the request text, sends it, reads until the peer closes and
 * hands the bytes to Parse. A failed connection and an answer without a complete header block both
 * come back as a default reply with status 0. Nothing in the request is escaped, so QueryText is
 * there for callers to encode a value before it goes into a target.
 */
#include "tools/http_exchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace cli_testing {
namespace {

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

HttpReply Parse(const std::string& raw) {
  HttpReply reply;
  const size_t headersEnd = raw.find("\r\n\r\n");
  // Twelve bytes reach through the status code: in "HTTP/1.1 200 OK" it is the three characters
  // from offset 9.
  if (raw.size() < 12 || headersEnd == std::string::npos) return reply;
  reply.status = std::atoi(raw.substr(9, 3).c_str());
  size_t line = raw.find("\r\n") + 2;
  while (line < headersEnd) {
    // The last header ends at headersEnd itself, so this search finds an end on every pass. A
    // repeated header name keeps its last value.
    const size_t end = raw.find("\r\n", line);
    const std::string header = raw.substr(line, end - line);
    const size_t colon = header.find(':');
    std::string value = header.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    reply.headers[Lowered(header.substr(0, colon))] = value;
    line = end + 2;
  }
  reply.body = raw.substr(headersEnd + 4);
  return reply;
}

}  // namespace

HttpReply Exchange(int port, const HttpRequest& request) {
  std::string text = request.method + " " + request.target + " HTTP/1.1\r\n";
  for (const auto& [name, value] : request.headers) text.append(name).append(": ").append(value).append("\r\n");
  if (!request.body.empty() || request.method == "POST")
    text.append("Content-Length: ").append(std::to_string(request.body.size())).append("\r\n");
  text.append("Connection: close\r\n\r\n").append(request.body);

  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return {};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string raw;
  if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    // A server that answers before reading a too large body may close early; what it answered
    // is read all the same.
    size_t sent = 0;
    while (sent < text.size()) {
      // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would end the
      // test program. A send may take only part of the text.
      const ssize_t n = send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    char buffer[8192];
    // The end of the answer is the peer's close, which the "Connection: close" header asks for; no
    // length is looked at.
    for (ssize_t n; (n = recv(socket, buffer, sizeof buffer, 0)) > 0;) raw.append(buffer, static_cast<size_t>(n));
  }
  close(socket);
  return Parse(raw);
}

std::string QueryText(const std::string& text) {
  std::string encoded;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded.push_back(c);
    } else {
      // Percent sign, two hex digits and the terminator fill the four bytes: a space becomes %20.
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      encoded.append(escape);
    }
  }
  return encoded;
}

}  // namespace cli_testing
