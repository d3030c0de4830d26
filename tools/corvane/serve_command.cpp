// serve: the configuration page on this machine, and its JSON API, on the same library and the
// same code as every other command.
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/page_files.h"
#include "tools/corvane/serve_api.h"
#include "tools/corvane/serve_security.h"
#include "tools/corvane/served_store.h"
#include "tools/corvane/store_access.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace corvane_cli {
namespace {

constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
constexpr const char* kCsrfPlaceholder = "__CORVANE_CSRF__";
constexpr const char* kPlainText = "text/plain; charset=utf-8";

// A browser keeps up to six connections to one server open, each holding a worker while it idles;
// more workers than that, and a short idle time, so that loading the page's modules never waits
// for an idle connection to close. The store itself is used by one worker at a time.
constexpr size_t kWorkers = 8;
constexpr time_t kIdleSeconds = 2;

void Reject(httplib::Response& response, int status, const std::string& reason) {
  response.status = status;
  response.set_content(reason + "\n", kPlainText);
}

void ServePage(const std::string& path, const std::string& csrf, httplib::Response& response) {
  if (path == "/") {
    const PageFile* index = FindPageFile("index.html");
    if (!index) return Reject(response, 404, "this build holds no page");
    std::string html(index->bytes);
    for (size_t at = html.find(kCsrfPlaceholder); at != std::string::npos; at = html.find(kCsrfPlaceholder, at))
      html.replace(at, std::strlen(kCsrfPlaceholder), csrf);
    response.set_content(html, std::string(index->contentType));
    return;
  }
  const PageFile* file = path.starts_with("/page/") ? FindPageFile(std::string_view(path).substr(6)) : nullptr;
  if (!file) return Reject(response, 404, "no such page file");
  response.set_content(std::string(file->bytes), std::string(file->contentType));
}

RequestFacts FactsOf(const httplib::Request& request) {
  RequestFacts facts;
  facts.method = request.method;
  facts.target = request.target;
  facts.path = request.path;
  for (const auto& [name, value] : request.params) {
    facts.query.push_back(name);
    facts.query.push_back(value);
  }
  facts.host = request.get_header_value("Host");
  facts.hasOrigin = request.has_header("Origin");
  facts.origin = request.get_header_value("Origin");
  facts.csrf = request.get_header_value("X-Corvane-CSRF");
  facts.authorization = request.get_header_value("Authorization");
  facts.contentType = request.get_header_value("Content-Type");
  return facts;
}

// xdg-open, with no shell between: the URL is one argument whatever it holds. Not finding a
// browser is worth a warning; the page is still served.
void OpenBrowser(const std::string& url) {
  std::string program = "xdg-open", argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = -1;
  const int failed = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
  if (failed != 0) {
    std::fprintf(stderr, "corvane: warning: cannot start a browser (xdg-open): %s\n", std::strerror(failed));
    return;
  }
  std::thread([child] {
    int status = 0;
    if (waitpid(child, &status, 0) == child && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      std::fprintf(stderr, "corvane: warning: xdg-open could not start a browser; open the URL yourself\n");
  }).detach();
}

}  // namespace

int RunServe(const ServeOptions& options) {
  const bool listening = !options.listen.empty();
  const std::string address = listening ? options.listen : "127.0.0.1";
  if (listening && !options.token && !IsLoopback(address))
    throw CommandFailure("--listen " + address + " reaches beyond this machine; it needs --token", kUsage);
  if (options.port < 0 || options.port > 65535) throw CommandFailure("--port is 0 to 65535", kUsage);

  ServedStore served(ChooseStoreFile(options.store));
  served.Current();  // a file that does not read is refused now, not at the first request

  ServeRules rules;
  rules.csrf = RandomToken();
  if (options.token) rules.token = RandomToken();

  // Stopped by a thread that waits for the signals, since the server cannot be stopped from a
  // signal handler; every thread started from here on has them blocked.
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGINT);
  sigaddset(&stopping, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
  signal(SIGPIPE, SIG_IGN);

  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server.set_keep_alive_timeout(kIdleSeconds);
  server.set_payload_max_length(kBodyLimit);
  server.set_default_headers({{"Content-Security-Policy", kContentSecurityPolicy},
                              {"X-Content-Type-Options", "nosniff"},
                              {"Referrer-Policy", "no-referrer"},
                              {"Cache-Control", "no-store"}});
  std::mutex storeTurn;
  auto answer = [&](const httplib::Request& request, httplib::Response& response) {
    const Verdict verdict = JudgeRequest(rules, FactsOf(request));
    std::lock_guard<std::mutex> turn(storeTurn);
    if (verdict.status != 0) {
      if (!verdict.allow.empty()) response.set_header("Allow", verdict.allow);
      response.set_header("X-Corvane-Version", FileVersion(served.file()));
      return Reject(response, verdict.status, verdict.reason);
    }
    if (!request.path.starts_with("/api/")) {
      response.set_header("X-Corvane-Version", FileVersion(served.file()));
      return ServePage(request.path, rules.csrf, response);
    }
    try {
      const ApiAnswer result = request.method == "POST" ? AnswerEdit(served, request.path, request.body)
                                                        : AnswerRead(served, request.path, request.params);
      response.status = result.status;
      response.set_header("X-Corvane-Version", result.version);
      response.set_content(result.body, result.contentType);
    } catch (const std::exception& failure) {
      // A fault of the tool's own: told in the answer, the server goes on.
      Reject(response, 500, std::string("the server failed: ") + failure.what());
    }
  };
  for (auto route : {&httplib::Server::Get, &httplib::Server::Post, &httplib::Server::Put, &httplib::Server::Patch,
                     &httplib::Server::Delete, &httplib::Server::Options})
    (server.*route)(".*", answer);
  // What the library answers by itself (a body over the limit, a request it cannot read) gets a
  // reason too.
  server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    const char* reason = response.status == 413 ? "the body is larger than 1 MiB" : "the request cannot be read";
    response.set_content(std::string(reason) + "\n", kPlainText);
  });

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(address);
  } else if (!server.bind_to_port(address, port)) {
    port = -1;
  }
  if (port <= 0)
    throw CommandFailure("cannot listen on " + UrlHost(address) + ":" + std::to_string(options.port) + ": " +
                         std::strerror(errno));
  const std::string authority = UrlHost(address) + ":" + std::to_string(port);
  rules.hosts = {authority};
  if (IsLoopback(address)) {
    rules.hosts.push_back("127.0.0.1:" + std::to_string(port));
    rules.hosts.push_back("localhost:" + std::to_string(port));
  }
  for (std::string& host : rules.hosts)
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

  const std::string url = "http://" + authority + "/" + (rules.token.empty() ? "" : "#token=" + rules.token);
  Print(url + "\n");
  std::fflush(stdout);
  if (options.open) OpenBrowser(url);

  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopping, &signal);
    server.stop();
  });
  server.listen_after_bind();
  // The server can end without a signal (its socket failed): the stopper is woken to finish.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return kSuccess;
}

}  // namespace corvane_cli
