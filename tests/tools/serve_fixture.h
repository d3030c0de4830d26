// A test of `corvane serve`: the station's master store served by a child process on a port it
// picks, and the requests the page would send, each on a connection of its own with every header
// the test's choice.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/http_exchange.h"
#include "tools/serve_process.h"
#include "tools/station_fixture.h"

namespace cli_testing {

class ServeTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    Start({"--store", Master().string()});
  }
  void TearDown() override {
    if (!server_) return;
    const ServeProcess::Ending ending = server_->Stop();
    EXPECT_EQ(ending.status, 0) << ending.err;
    EXPECT_EQ(ending.err, "");
    EXPECT_EQ(ending.out, "");
  }

  void Start(const std::vector<std::string>& args) {
    server_ = std::make_unique<ServeProcess>(args, runner_.environment());
    ASSERT_NE(server_->port(), 0) << server_->Stop().err;
  }

  std::string Host() const { return "127.0.0.1:" + std::to_string(server_->port()); }

  HttpReply Get(const std::string& target, std::vector<std::pair<std::string, std::string>> headers = {}) const {
    headers.insert(headers.begin(), {"Host", Host()});
    return Exchange(server_->port(), {"GET", target, headers, ""});
  }

  // The per-run token, as the page finds it in its meta tag.
  std::string Csrf() const {
    const std::string page = Get("/").body;
    const std::string marker = "name=\"corvane-csrf\" content=\"";
    const size_t at = page.find(marker);
    return at == std::string::npos ? "" : page.substr(at + marker.size(), 64);
  }

  std::string Version() const { return Get("/api/store").header("x-corvane-version"); }

  // An edit as the page sends it, with the version the page read.
  HttpRequest Edit(const std::string& endpoint, Json body) const {
    if (!body.contains("version")) body["version"] = Version();
    return {"POST",
            endpoint,
            {{"Host", Host()},
             {"Origin", "http://" + Host()},
             {"X-Corvane-CSRF", Csrf()},
             {"Content-Type", "application/json"}},
            body.dump()};
  }

  HttpReply Send(const HttpRequest& request) const { return Exchange(server_->port(), request); }

  std::unique_ptr<ServeProcess> server_;
};

}  // namespace cli_testing
