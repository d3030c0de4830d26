// corvane serve from outside, over HTTP with no browser: the server is a child process on a port
// it picks, each exchange a connection of its own with every header the test's choice.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "tools/http_exchange.h"
#include "tools/serve_process.h"
#include "tools/station_fixture.h"

namespace cli_testing {
namespace {

// The description in the 409 answer to an edit made from an outdated version, compared word for
// word.
constexpr const char* kChanged = "The store file changed since the page read it; the current store is shown.";

// Gives each test a running server on the station's store and the helpers to talk to it. The
// helpers build their requests from the server that server_ holds at that moment, so a test that
// calls Start again can go on using them, but a host, token or version it kept from before belongs
// to the old server.
class ServeTest : public StationTest {
 protected:
  // The base class goes first, since the arguments for Start already name its store. A fatal
  // failure inside Start keeps the test body from running.
  void SetUp() override {
    StationTest::SetUp();
    Start({"--store", Master().string()});
  }
  // Makes a clean end part of each test: the server must exit with status 0 and leave nothing in
  // either output. A test that ends the server itself, or expects other output, has to reset
  // server_ so that this is skipped.
  void TearDown() override {
    if (!server_) return;
    const ServeProcess::Ending ending = server_->Stop();
    EXPECT_EQ(ending.status, 0) << ending.err;
    EXPECT_EQ(ending.err, "");
    EXPECT_EQ(ending.out, "");
  }

  // Replaces the server. The new process is created before the old object is destroyed, so a test
  // that wants the old one gone calls Stop first. Called from a test body, the ASSERT leaves this
  // function but not the test.
  void Start(const std::vector<std::string>& args) {
    server_ = std::make_unique<ServeProcess>(args, runner_.environment());
    // Port 0 means that the server did not come up. The text after << is evaluated only when the
    // check fails, so Stop is not called on a server that runs.
    ASSERT_NE(server_->port(), 0) << server_->Stop().err;
  }

  std::string Host() const { return "127.0.0.1:" + std::to_string(server_->port()); }

  // Puts the right Host in front of the caller's headers. A Host the caller passes does not
  // replace it but stays in the list behind it; a test that needs full control of the headers uses
  // Send or Exchange.
  HttpReply Get(const std::string& target, std::vector<std::pair<std::string, std::string>> headers = {}) const {
    headers.insert(headers.begin(), {"Host", Host()});
    return Exchange(server_->port(), {"GET", target, headers, ""});
  }

  // The per-run token, as the page finds it in its meta tag.
  std::string Csrf() const {
    // Fetches the page anew on each call and takes the 64 characters after the marker, or gives ""
    // when the marker is missing. With a token of 40 digits the result would run on into the
    // closing quote and the markup, and so fail a check for hex digits.
    const std::string page = Get("/").body;
    const std::string marker = "name=\"corvane-csrf\" content=\"";
    const size_t at = page.find(marker);
    return at == std::string::npos ? "" : page.substr(at + marker.size(), 64);
  }

  // Costs a request of its own and gives the version at this moment, which may already differ from
  // that of an earlier answer.
  std::string Version() const { return Get("/api/store").header("x-corvane-version"); }

  // An edit as the page sends it, with the version the page read.
  HttpRequest Edit(const std::string& endpoint, Json body) const {
    // A version given by the caller is kept, which lets a test send an outdated one. Otherwise the
    // current one is read here, so the edit counts as made from a fresh view. The body is a copy;
    // the caller's object does not gain the field.
    if (!body.contains("version")) body["version"] = Version();
    return {"POST",
            endpoint,
            {{"Host", Host()},
             {"Origin", "http://" + Host()},
             {"X-Corvane-CSRF", Csrf()},
             {"Content-Type", "application/json"}},
            body.dump()};
  }

  // Adds nothing to the request, so a header that a test dropped stays dropped.
  HttpReply Send(const HttpRequest& request) const { return Exchange(server_->port(), request); }

  // Owned by the test; null once a test has ended its server and done its own checks.
  std::unique_ptr<ServeProcess> server_;
};

// Changes the first header of this name in place and stops, or adds it at the end if none is
// there. Names are compared letter by letter, so a caller must spell them as Edit does:
// "Content-type" would become an extra header next to "Content-Type".
void SetHeader(HttpRequest& request, const std::string& name, const std::string& value) {
  for (auto& header : request.headers)
    if (header.first == name) {
      header.second = value;
      return;
    }
  request.headers.emplace_back(name, value);
}

// Takes out all headers of this exact name, so none is left behind for the server to find.
void DropHeader(HttpRequest& request, const std::string& name) {
  std::erase_if(request.headers, [&](const auto& header) { return header.first == name; });
}

TEST_F(ServeTest, PrintsOneLoopbackUrlAndServesThePageWithItsToken) {
  EXPECT_EQ(server_->url(), "http://" + Host() + "/");
  const HttpReply page = Get("/");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.body.find("__CORVANE_CSRF__"), std::string::npos);
  const std::string csrf = Csrf();
  // Only foreign characters are caught here; that there is a token at all follows from the length
  // check after it.
  EXPECT_EQ(csrf.find_first_not_of("0123456789abcdef"), std::string::npos) << csrf;
  EXPECT_EQ(csrf.size(), 64u);
  EXPECT_EQ(Get("/page/index.html").status, 200);
  // Each run draws its own.
  ServeProcess other({"--store", Master().string()}, runner_.environment());
  const HttpReply otherPage = Exchange(other.port(), {"GET", "/", {{"Host", "localhost:" + std::to_string(other.port())}}, ""});
  EXPECT_EQ(otherPage.status, 200);
  // Looks for the first server's token in the second server's page: a token fixed in the program
  // or derived from the store would be found there.
  EXPECT_EQ(otherPage.body.find(csrf), std::string::npos);
  EXPECT_EQ(other.Stop().status, 0);
}

// Whatever the answer, the browser is told to run no script but the page's own, sniff no type
// and keep nothing.
TEST_F(ServeTest, EveryAnswerCarriesTheSecurityHeaders) {
  for (const char* target : {"/", "/api/store", "/page/missing.js", "/api/show?path=Nope"}) {
    for (const std::string& host : {Host(), std::string("evil.example")}) {
      const HttpReply reply = Get(target, {{"Host", host}});
      // Names the target, host and status in each failure of this round; without it the checks
      // below would not tell which of the eight requests went wrong.
      SCOPED_TRACE(std::string(target) + " with Host " + host + ": " + std::to_string(reply.status));
      EXPECT_EQ(reply.header("content-security-policy"),
                "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
                "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
      EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
      EXPECT_EQ(reply.header("referrer-policy"), "no-referrer");
      EXPECT_EQ(reply.header("cache-control"), "no-store");
    }
  }
}

// A fault and its expected answer. The function changes the request it is given, so it must get a
// copy, and what only labels the row when a check fails.
struct BrokenRule {
  std::string what;
  std::function<void(HttpRequest&)> spoil;
  int status;
  std::string reason;
};

// Each request would be a good edit but for one rule; each gets its status and reason and the
// store file stays as it was.
TEST_F(ServeTest, ARequestThatBreaksARuleIsRefusedAndChangesNothing) {
  // One byte above the limit before the edit's own text is counted. Spaces are used because JSON
  // skips them, so the answer must come from the size and not from a parse error.
  const std::string huge(1024 * 1024 + 1, ' ');
  // Each row alters one thing and leaves the rest valid, so the reason in the answer shows which
  // rule was applied. The Origin row with port 1 keeps scheme and address and differs in the port,
  // which is part of an origin. "POST on a read" keeps the edit's headers and body and changes
  // only the target.
  const std::vector<BrokenRule> rules = {
      {"a host name rebound to this machine", [](HttpRequest& r) { SetHeader(r, "Host", "evil.example:80"); }, 421,
       "the Host header does not name this server"},
      {"no Host", [](HttpRequest& r) { DropHeader(r, "Host"); }, 421, "the Host header does not name this server"},
      {"no CSRF token", [](HttpRequest& r) { DropHeader(r, "X-Corvane-CSRF"); }, 403,
       "the X-Corvane-CSRF header is missing or wrong"},
      {"a wrong CSRF token", [](HttpRequest& r) { SetHeader(r, "X-Corvane-CSRF", std::string(64, '0')); }, 403,
       "the X-Corvane-CSRF header is missing or wrong"},
      {"another site's origin", [](HttpRequest& r) { SetHeader(r, "Origin", "http://evil.example"); }, 403,
       "the Origin header is missing or names another site"},
      {"no origin", [](HttpRequest& r) { DropHeader(r, "Origin"); }, 403,
       "the Origin header is missing or names another site"},
      {"the origin on another port", [](HttpRequest& r) { SetHeader(r, "Origin", "http://127.0.0.1:1"); }, 403,
       "the Origin header is missing or names another site"},
      {"a form's body", [](HttpRequest& r) { SetHeader(r, "Content-Type", "application/x-www-form-urlencoded"); }, 400,
       "an edit's body is application/json"},
      {"a body over 1 MiB", [&](HttpRequest& r) { r.body.insert(r.body.size() - 1, huge); }, 413,
       "the body is larger than 1 MiB"},
      {"GET on an edit", [](HttpRequest& r) { r.method = "GET"; }, 405, "an edit needs POST"},
      {"PUT on an edit", [](HttpRequest& r) { r.method = "PUT"; }, 405, "an edit needs POST"},
      {"POST on a read", [](HttpRequest& r) { r.target = "/api/store"; }, 405,
       "only GET reads; edits are POST to /api/set, /api/add, /api/remove or /api/bind"},
      {"\"..\" in the path", [](HttpRequest& r) { r.target = "/page/../api/set"; }, 400,
       "the path holds \"..\", \".\" or a backslash; only the page's own files are served"},
      {"\"..\" encoded", [](HttpRequest& r) { r.target = "/api/%2e%2e/api/set"; }, 400,
       "the path holds \"..\", \".\" or a backslash; only the page's own files are served"},
      {"\"..\" encoded in capitals", [](HttpRequest& r) { r.target = "/page/%2E%2E/api/set"; }, 400,
       "the path holds \"..\", \".\" or a backslash; only the page's own files are served"},
      {"a backslash", [](HttpRequest& r) { r.target = "/page/..%5capi/set"; }, 400,
       "the path holds \"..\", \".\" or a backslash; only the page's own files are served"},
      {"a path that is not UTF-8", [](HttpRequest& r) { r.target = "/api/set%FF"; }, 400,
       "the path or the query is not UTF-8"},
      {"a query that is not UTF-8", [](HttpRequest& r) { r.target = "/api/set?x=%C0%80"; }, 400,
       "the path or the query is not UTF-8"},
  };
  const std::string before = ReadAll(Master());
  // Edit reads the token and the version from the server at this point; the loop then reuses both,
  // which works as long as no refused request changes the file.
  const HttpRequest good = Edit("/api/set", {{"path", "HardwareAssets/Bench DMM"}, {"property", "Description"},
                                             {"value", "changed"}});
  for (const BrokenRule& rule : rules) {
    HttpRequest request = good;
    rule.spoil(request);
    const HttpReply reply = Send(request);
    EXPECT_EQ(reply.status, rule.status) << rule.what;
    // The refusal is plain text of one line, not JSON as a refusal by the store is.
    EXPECT_EQ(reply.body, rule.reason + "\n") << rule.what;
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8") << rule.what;
    EXPECT_EQ(ReadAll(Master()), before) << rule.what;
  }
  // Sent after the last comparison with the first state of the file, since nothing here is broken
  // and the edit may be carried out.
  EXPECT_EQ(Send(Edit("/api/set", {{"path", "HardwareAssets/Bench DMM"}, {"property", "Description"}, {"value", "x"}}))
                .header("allow"),
            "");
  // The loop checks the 405 status and its text; this adds the Allow header that belongs to it.
  HttpRequest get = good;
  get.method = "GET";
  EXPECT_EQ(Send(get).header("allow"), "POST");
}

TEST_F(ServeTest, ServesNoFileButThePagesOwn) {
  // Covers an empty file name, names that do not exist, and paths that would be absolute once
  // "/page/" is cut off, both written plainly and encoded as %2f.
  const std::vector<std::string> targets = {"/page/", "/page/nothing.js", "/page/index.html.bak", "/etc/passwd",
                                            "/page//etc/passwd", "/page/%2fetc%2fpasswd", "/api"};
  for (const std::string& target : targets) {
    const HttpReply reply = Get(target);
    EXPECT_EQ(reply.status, 404) << target;
    EXPECT_EQ(reply.body.find("root:"), std::string::npos) << target;
  }
}

TEST_F(ServeTest, EndsWithStatusZeroOnSigint) {
  // SIGINT is what Ctrl-C sends in a terminal; the server must treat it as a normal end and not
  // die of the signal.
  const ServeProcess::Ending ending = server_->Stop(SIGINT);
  EXPECT_EQ(ending.status, 0) << ending.err;
  EXPECT_EQ(ending.err, "");
  // The end has been checked here, so TearDown must not stop the server a second time.
  server_.reset();
}

// The browser is started with the URL as one argument and no shell; a browser that does not start
// is a warning and the page is served all the same.
TEST_F(ServeTest, OpenStartsTheBrowserOrWarns) {
  server_->Stop();
  const fs::path bin = Folder() / "bin";
  fs::create_directories(bin);
  const fs::path opened = Folder() / "opened.txt";
  // The script records the number of its arguments and then the first one. A URL split or expanded
  // by a shell would show as another number or another text; the expected file is "1", a line end,
  // the URL and a line end.
  WriteAll(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + opened.string() + "'\n");
  // The script can only be started with the execute permission, which owner_all includes.
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  std::vector<std::string> environment = runner_.environment();
  // The inherited PATH is removed before the new one is added, so the environment has one PATH
  // entry and the system's xdg-open cannot be found through it. The script itself still starts,
  // because its first line names the shell by its full path.
  std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("PATH="); });
  environment.push_back("PATH=" + bin.string());
  {
    ServeProcess withBrowser({"--store", Master().string(), "--open"}, environment);
    ASSERT_NE(withBrowser.port(), 0);
    // The script writes its two lines at once, when it has run.
    for (int wait = 0; wait < 200 && std::ranges::count(ReadAll(opened), '\n') < 2; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // The browser runs beside the server, hence the wait. It gives up after 200 pauses of 25 ms,
    // about 5 seconds, so a script that wrote nothing ends in a mismatch here and not in a hang.
    EXPECT_EQ(ReadAll(opened), "1\n" + withBrowser.url() + "\n");
    const ServeProcess::Ending ending = withBrowser.Stop();
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.err, "");
  }
  // PATH now leads to an empty folder, so starting the browser fails because there is no such
  // file, the error quoted in the warning below.
  fs::remove(bin / "xdg-open");
  ServeProcess noBrowser({"--store", Master().string(), "--open"}, environment);
  ASSERT_NE(noBrowser.port(), 0);
  // Asks for the store to show that the server works on after the failed start.
  EXPECT_EQ(Exchange(noBrowser.port(), {"GET", "/api/store", {{"Host", "127.0.0.1:" + std::to_string(noBrowser.port())}}, ""})
                .status,
            200);
  const ServeProcess::Ending ending = noBrowser.Stop();
  EXPECT_EQ(ending.status, 0);
  // The warning is expected on the error output while the status stays 0. TearDown would demand an
  // empty error output, one more reason why these servers are the test's own.
  EXPECT_EQ(ending.err, "corvane: warning: cannot start a browser (xdg-open): No such file or directory\n");
  // The fixture's server was stopped at the start, so nothing is left for TearDown to check.
  server_.reset();
}

TEST_F(ServeTest, RefusesToListenBeyondLoopbackWithoutAToken) {
  const CliResult result = Run({"serve", "--store", Master().string(), "--listen", "0.0.0.0"});
  // The refusal comes from the command itself, which ends with status 2 and prints no URL.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "corvane: --listen 0.0.0.0 reaches beyond this machine; it needs --token\n");
}

TEST_F(ServeTest, TokenModeWantsTheBearerTokenOnEveryApiRequest) {
  // Ends the server without a token before one with a token is started; TearDown will then check
  // the new one.
  server_->Stop();
  Start({"--store", Master().string(), "--listen", "127.0.0.1", "--token"});
  const std::string prefix = "http://" + Host() + "/#token=";
  ASSERT_TRUE(server_->url().starts_with(prefix)) << server_->url();
  // The token is what follows "#token=". A browser keeps the fragment to itself and does not send
  // it with the request, so the page has to read it there and send it in a header.
  const std::string token = server_->url().substr(prefix.size());
  EXPECT_EQ(token.size(), 64u);
  const std::string refusal = "this server needs its token: Authorization: Bearer TOKEN\n";
  // Pairs of extra headers and expected status. The wrong token has 64 digits, so it cannot be
  // refused for its length, and the bare token shows that the word Bearer is required.
  const std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, int>> cases = {
      {{}, 403},
      {{{"Authorization", "Bearer " + std::string(64, 'f')}}, 403},
      {{{"Authorization", token}}, 403},
      {{{"Authorization", "Bearer " + token}}, 200},
  };
  for (const auto& [headers, status] : cases) {
    const HttpReply reply = Get("/api/store", headers);
    EXPECT_EQ(reply.status, status) << (headers.empty() ? "no header" : headers[0].second);
    if (status == 403) {
      EXPECT_EQ(reply.body, refusal);
    }
  }
  // The page itself loads without it: it finds the token in the URL's fragment.
  EXPECT_EQ(Get("/").status, 200);
}

// The same bytes the command prints with --json (or as text), from the same function.
TEST_F(ServeTest, EachReadingEndpointAnswersWhatItsCommandPrints) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"/api/show", {"show", "--json"}},
      {"/api/show?path=" + QueryText("SoftwareModules/ACME34401/DataComponents/Configurable Initial Settings"),
       {"show", "SoftwareModules/ACME34401/DataComponents/Configurable Initial Settings", "--json"}},
      {"/api/show?path=HardwareAssets", {"show", "HardwareAssets", "--json"}},
      {"/api/kinds", {"kinds", "--json"}},
      {"/api/resolve?name=DMM1", {"resolve", "DMM1", "--json"}},
      {"/api/resolve?name=DMM1&format=text", {"resolve", "DMM1"}},
      {"/api/check", {"check", "--json"}},
  };
  // Each target is answered by the server and then by the command, and the two are compared as raw
  // bytes; a change in spacing or key order on one side alone fails. Succeed runs the command on
  // the same store, and these commands only read.
  for (const auto& [target, args] : cases) {
    const HttpReply reply = Get(target);
    EXPECT_EQ(reply.status, 200) << target << ": " << reply.body;
    EXPECT_EQ(reply.body, Succeed(args).out) << target;
    // Version() sends a further request, and the two can be equal because nothing writes to the
    // store in between.
    EXPECT_EQ(reply.header("x-corvane-version"), Version()) << target;
  }
  EXPECT_EQ(Get("/api/resolve?name=DMM1&format=text").header("content-type"), "text/plain; charset=utf-8");
}

TEST_F(ServeTest, StoreAndLsListTheCollectionsAndEntriesAsLsDoes) {
  const Json store = Json::parse(Get("/api/store").body);
  EXPECT_EQ(store["file"], Master().string());
  std::vector<std::string> names;
  for (const Json& collection : store["collections"]) names.push_back(collection["name"]);
  // Compares a vector, so the order of the collections counts and not just their names.
  EXPECT_EQ(names, (std::vector<std::string>{"PublishedAPIs", "SoftwareModules", "HardwareAssets", "Sessions",
                                             "DriverSessions", "LogicalNames"}));
  // Index 2 is HardwareAssets in the order checked above. Its one entry is "Bench DMM".
  EXPECT_EQ(store["collections"][2], (Json{{"name", "HardwareAssets"}, {"key", "hardwareAssets"}, {"count", 1}}));

  // The empty path stands for the top level, for which the command is plain "ls" without a path.
  for (const std::string& path : {std::string(), std::string("SoftwareModules/ACME34401"),
                                  std::string("SoftwareModules/ACME34401/DataComponents"), std::string("PublishedAPIs")}) {
    const Json level = Json::parse(Get("/api/ls?path=" + QueryText(path)).body);
    std::string listed;
    // Joins the names with a line end after each, the form in which the command prints them, so
    // that the two can be compared as text.
    for (const Json& item : level["items"]) listed.append(item["name"].get<std::string>()).append("\n");
    EXPECT_EQ(listed, Succeed(path.empty() ? std::vector<std::string>{"ls"} : std::vector<std::string>{"ls", path}).out)
        << path;
    // Without offset and limit these short levels fit in one answer, so the total equals the
    // number of items.
    EXPECT_EQ(level["total"], level["items"].size()) << path;
  }
  // Skips one component and takes one. The level has three, so the answer holds Timeout alone
  // while total still says 3: it counts the whole level and not the part returned, which lets the
  // page ask for the rest.
  const Json components = Json::parse(Get("/api/ls?path=SoftwareModules/ACME34401/DataComponents&offset=1&limit=1").body);
  EXPECT_EQ(components, (Json{{"path", "SoftwareModules/ACME34401/DataComponents"},
                              {"total", 3},
                              {"items",
                               {{{"name", "Timeout"},
                                 {"path", "SoftwareModules/ACME34401/DataComponents/Timeout"},
                                 {"kind", "Integer"},
                                 {"hasChildren", false}}}}}));
  // The first item below the module has no kind. The field must still be there with the value
  // null, because reading a missing key from a const Json is not allowed.
  const Json driver = Json::parse(Get("/api/ls?path=SoftwareModules/ACME34401").body)["items"][0];
  EXPECT_EQ(driver["kind"], nullptr);
  // 1001 is the first value above the range. It is refused and not quietly cut to 1000.
  EXPECT_EQ(Get("/api/ls?limit=1001").status, 400);
  EXPECT_EQ(Get("/api/ls?limit=1001").body, "limit is a whole number from 0 to 1000\n");
}

// Every answer of the API is JSON, which cannot carry these bytes back in a refusal.
TEST_F(ServeTest, AReadWhoseQueryIsNotUtf8IsABadRequest) {
  // Covers several endpoints and places in the value. FF can start no UTF-8 character; ED A0 80
  // has the shape of one but stands for a surrogate, and F4 90 80 80 for a number above U+10FFFF.
  for (const char* target : {"/api/show?path=%FF", "/api/resolve?name=%FF", "/api/ls?path=SoftwareModules/%FF",
                             "/api/search?q=%ED%A0%80", "/api/show?path=HardwareAssets/%F4%90%80%80"}) {
    const HttpReply reply = Get(target);
    EXPECT_EQ(reply.status, 400) << target;
    EXPECT_EQ(reply.body, "the path or the query is not UTF-8\n") << target;
  }
  // Valid text of two-, three- and four-byte characters must pass; whether anything is found does
  // not matter.
  EXPECT_EQ(Get("/api/search?q=" + QueryText("\u00e9\u4e2d\U0001F600")).status, 200);
}

// A store path in the query is no path of the server: "\/" and ".." there name entries.
TEST_F(ServeTest, AQueryMayHoldWhatAPathMayNot) {
  // Stores a module whose name holds a slash and an asset whose name is two dots, the two forms
  // refused or split when they stand in a path of the server.
  Succeed({"add", "module", "Vendor/Model"});
  Succeed({"add", "asset", ".."});
  // The first two targets name the same entry, once with the backslash as it is and once through
  // QueryText.
  const std::vector<std::string> targets = {"/api/show?path=SoftwareModules/Vendor\\/Model",
                                            "/api/show?path=" + QueryText("SoftwareModules/Vendor\\/Model"),
                                            "/api/show?path=HardwareAssets/.."};
  for (const std::string& target : targets) {
    const HttpReply reply = Get(target);
    EXPECT_EQ(reply.status, 200) << target << ": " << reply.body;
  }
  EXPECT_EQ(Get(targets[0]).body, Succeed({"show", "SoftwareModules/Vendor\\/Model", "--json"}).out);
}

TEST_F(ServeTest, SearchFindsNamesAtAnyDepthInAnyLetterCase) {
  const Json found = Json::parse(Get("/api/search?q=bench").body);
  // The lower-case query matches "Bench DMM" and "BenchDmmSession". Results come in the order of
  // the collections, HardwareAssets before DriverSessions, and more is false because both fit.
  EXPECT_EQ(found, (Json{{"items",
                          {{{"name", "Bench DMM"}, {"path", "HardwareAssets/Bench DMM"}, {"kind", "HardwareAsset"}},
                           {{"name", "BenchDmmSession"}, {"path", "DriverSessions/BenchDmmSession"}, {"kind", "DriverSession"}}}},
                         {"more", false}}));
  // The same query has two matches; with a limit of 1 one is returned and more tells that another
  // was left out.
  const Json first = Json::parse(Get("/api/search?q=bench&limit=1").body);
  EXPECT_EQ(first["items"].size(), 1u);
  EXPECT_EQ(first["more"], true);
  // Capitals in the query find "Range", which lies inside a component of another component.
  const Json nested = Json::parse(Get("/api/search?q=RANGE").body);
  // Fatal, because the next line reads element 0, which an empty list does not have.
  ASSERT_FALSE(nested["items"].empty());
  EXPECT_EQ(nested["items"][0]["path"], "SoftwareModules/ACME34401/DataComponents/Configurable Initial Settings/DataComponents/Range");
}

TEST_F(ServeTest, AnEditIsMadeAsTheCommandMakesItAndTellsTheNewVersion) {
  const std::string before = Version();
  const HttpReply reply = Send(Edit("/api/set", {{"path", "SoftwareModules/ACME34401/DataComponents/Timeout"},
                                                 {"property", "Value"},
                                                 {"value", "5000"}}));
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json answer = Json::parse(reply.body);
  EXPECT_EQ(answer["message"], "set Value of SoftwareModules/ACME34401/DataComponents/Timeout to \"5000\"\n");
  // The answer carries the version after the edit, and it equals what a new read reports. The page
  // can therefore send its next edit without reading the store again.
  EXPECT_NE(answer["version"], before);
  EXPECT_EQ(answer["version"], Version());
  // The value was sent as the text "5000" and comes back as a number, since Timeout is an Integer
  // component.
  EXPECT_EQ(ParsedOutput(Succeed({"show", "SoftwareModules/ACME34401/DataComponents/Timeout", "--json"}))["value"], 5000);

  // The order matters: Scope has to be added before the session can be bound to it.
  const std::vector<std::pair<std::string, Json>> edits = {
      {"/api/add", {{"kind", "asset"}, {"name", "Scope"}, {"properties", {{"IOResourceDescriptor", "TCPIP::scope"}}}}},
      {"/api/add",
       {{"kind", "structure"},
        {"name", "Channel Defaults"},
        {"in", "SoftwareModules/ACME34401"},
        {"members", {{{"Kind", "Integer"}, {"Name", "Count"}, {"Value", 4}}}}}},
      {"/api/bind", {{"session", "BenchDmmSession"}, {"asset", "Scope"}}},
      {"/api/remove", {{"path", "SoftwareModules/ACME34401/DataComponents/TriggerSource"}}},
  };
  // Matched to the edits by index, so a new edit needs its message at the same place. The
  // structure was sent with the module as its "in", and the message shows that it landed in the
  // module's DataComponents.
  const std::vector<std::string> messages = {
      "added HardwareAsset Scope in HardwareAssets\n",
      "added Structure Channel Defaults in SoftwareModules/ACME34401/DataComponents\n",
      "bound BenchDmmSession to the hardware asset Scope\n",
      "removed SoftwareModules/ACME34401/DataComponents/TriggerSource\n"};
  for (size_t i = 0; i < edits.size(); ++i) {
    // Edit is called inside the loop because each edit changes the version; four requests built in
    // advance would carry an outdated one from the second on.
    const HttpReply done = Send(Edit(edits[i].first, edits[i].second));
    EXPECT_EQ(done.status, 200) << edits[i].second.dump() << ": " << done.body;
    EXPECT_EQ(Json::parse(done.body)["message"], messages[i]);
  }
  // The removed TriggerSource is gone and the added structure is there, so the last edits did not
  // undo the earlier ones.
  EXPECT_EQ(Succeed({"ls", "SoftwareModules/ACME34401/DataComponents"}).out,
            "Channel Defaults\nConfigurable Initial Settings\nTimeout\n");
  EXPECT_EQ(ParsedOutput(Succeed({"show", "DriverSessions/BenchDmmSession", "--json"}))["hardwareAsset"], "Scope");
}

TEST_F(ServeTest, AnEditTheStoreRefusesTellsTheStoresDescriptionAndWritesNothing) {
  const std::string before = ReadAll(Master());
  // The request keeps all rules of the server and is refused by the store, as the published API is
  // still referenced elsewhere. That is a 422 with JSON, unlike the plain text for a broken rule.
  const HttpReply reply = Send(Edit("/api/remove", {{"path", "PublishedAPIs/Dmm.4.1.COM"}}));
  EXPECT_EQ(reply.status, 422);
  const Json answer = Json::parse(reply.body);
  EXPECT_EQ(answer["error"], "refused");
  EXPECT_EQ(answer["description"],
            "Corvane.ZelPublishedAPICollection.1: Remove failed.  The element can not be removed from the global "
            "collection when it is referenced in the local collections. ");
  // A removal concerns no single property, so the field is null; the refused value further down
  // names "Value" there.
  EXPECT_EQ(answer["property"], nullptr);
  EXPECT_TRUE(answer["hresult"].is_number_integer());
  // An HRESULT that reports a failure has its top bit set and is negative as a signed 32-bit
  // number. Sent as unsigned it would be a large positive number and fail here.
  EXPECT_LT(answer["hresult"].get<long long>(), 0);
  EXPECT_EQ(ReadAll(Master()), before);

  // The text starts with digits, so a conversion that stops at the first other character would
  // store 12. The whole text has to be a number.
  const HttpReply value = Send(Edit("/api/set", {{"path", "SoftwareModules/ACME34401/DataComponents/Timeout"},
                                                 {"property", "Value"},
                                                 {"value", "12abc"}}));
  EXPECT_EQ(value.status, 422);
  EXPECT_EQ(Json::parse(value.body)["description"], "\"12abc\" is not a whole number from -2147483648 to 2147483647 (Value)");
  EXPECT_EQ(Json::parse(value.body)["property"], "Value");
  EXPECT_EQ(ReadAll(Master()), before);
}

TEST_F(ServeTest, AnEditWithoutItsFieldsIsABadRequest) {
  // "[1]" is valid JSON but not an object, so it gets the same answer as text that does not parse.
  // The last body is an object with a path and lacks the version.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not json", "the body is not a JSON object"},
      {R"([1])", "the body is not a JSON object"},
      {R"({"path": "HardwareAssets/Bench DMM"})", "the body needs \"version\""},
  };
  // Headers and token are right, so a refusal can only come from the body that replaces this one.
  const HttpRequest good = Edit("/api/remove", {{"path", "HardwareAssets/Bench DMM"}});
  for (const auto& [body, reason] : cases) {
    HttpRequest request = good;
    request.body = body;
    const HttpReply reply = Send(request);
    EXPECT_EQ(reply.status, 400) << body;
    EXPECT_EQ(reply.body, reason + "\n") << body;
  }
  // Edit adds the version to the empty object, so the path is the first field found missing.
  const HttpReply noPath = Send(Edit("/api/remove", Json::object()));
  EXPECT_EQ(noPath.status, 400);
  EXPECT_EQ(noPath.body, "the body needs \"path\"\n");
}

TEST_F(ServeTest, TheFileIsReadAgainAfterTheCommandLineChangedIt) {
  const std::string before = Version();
  EXPECT_EQ(Json::parse(Get("/api/show?path=" + QueryText("HardwareAssets/Bench DMM")).body)["description"],
            "Bench multimeter");
  // The command writes to the file while the server runs, without telling it.
  Succeed({"set", "HardwareAssets/Bench DMM", "Description", "Moved to rack 2"});
  const HttpReply after = Get("/api/show?path=" + QueryText("HardwareAssets/Bench DMM"));
  EXPECT_EQ(Json::parse(after.body)["description"], "Moved to rack 2");
  // Data and version have to change together; new data under the old version would let the page
  // send an edit that is then refused.
  EXPECT_NE(after.header("x-corvane-version"), before);
}

TEST_F(ServeTest, AnEditFromAViewTheFileNoLongerMatchesIsRefused) {
  // The version of the view the page is assumed to show. It is passed on explicitly below, as Edit
  // would otherwise fill in the current one and the edit would go through.
  const std::string seen = Version();
  Succeed({"set", "HardwareAssets/Bench DMM", "Description", "from the command line"});
  const std::string after = ReadAll(Master());
  const HttpReply reply = Send(Edit("/api/set", {{"path", "HardwareAssets/Bench DMM"},
                                                 {"property", "Description"},
                                                 {"value", "from the page"},
                                                 {"version", seen}}));
  EXPECT_EQ(reply.status, 409);
  // The answer includes the current version, which the page needs for another try. The comparison
  // covers the whole object, so an extra field would fail too.
  EXPECT_EQ(Json::parse(reply.body), (Json{{"error", "changed"}, {"description", kChanged}, {"version", Version()}}));
  // Compared with the file after the command's edit, so this shows that the command's text was
  // kept and not just that the page's is absent.
  EXPECT_EQ(ReadAll(Master()), after);
}

// The page and the command line add at the same time; every add of both is in the file at the
// end. The page's losers are told (409) and try again with the version they are given.
TEST_F(ServeTest, ThePageAndTheCommandLineEditingAtOnceLoseNothing) {
  // Each side adds this many assets, so with the one there at the start the store ends with 1 + 40
  // + 40 = 81.
  constexpr int kEdits = 40;
  // Gives "Cli_0" to "Cli_39" and "Page_0" to "Page_39"; the two sides never use the same name, so
  // no add can fail as a duplicate of the other's.
  const auto name = [](const char* who, int n) { return std::string(who) + "_" + std::to_string(n); };
  // Written by the thread alone and read after it has been joined; the page's failures go to a
  // vector of their own, so neither needs a lock.
  std::vector<std::string> failures;
  std::thread commandLine([&] {
    for (int n = 0; n < kEdits; ++n) {
      const CliResult result = Run({"add", "asset", name("Cli", n), "IOResourceDescriptor=TCPIP::" + name("Cli", n),
                                    "--store", Master().string()});
      if (result.status != 0) failures.push_back(result.err);
    }
  });
  // The token holds for the whole run of the server, so one read is enough.
  const std::string csrf = Csrf();
  // Read once and from then on taken from the answers. Edit is not used here, since it would read
  // the version before each request and make most conflicts disappear.
  std::string version = Version();
  int told = 0;
  std::vector<std::string> pageFailures;
  for (int n = 0; n < kEdits; ++n) {
    // Repeats one add until it is made. Say the page holds version A and the command moves the
    // file to B: the page's add is answered with 409 and B, is sent again with B, and gets 200 and
    // a new version C for the next name. Any other status is recorded and ends the attempts for
    // this name, so an unexpected error cannot loop for ever.
    for (;;) {
      const Json body = {{"kind", "asset"}, {"name", name("Page", n)},
                         {"properties", {{"IOResourceDescriptor", "TCPIP::" + name("Page", n)}}}, {"version", version}};
      const HttpReply reply = Send({"POST", "/api/add",
                                    {{"Host", Host()}, {"Origin", "http://" + Host()}, {"X-Corvane-CSRF", csrf},
                                     {"Content-Type", "application/json"}},
                                    body.dump()});
      // Both answers carry the version; other refusals may be plain text, which would not parse as
      // JSON.
      if (reply.status == 200 || reply.status == 409) version = Json::parse(reply.body)["version"];
      if (reply.status == 200) break;
      if (reply.status == 409) {
        ++told;
        continue;
      }
      pageFailures.push_back(std::to_string(reply.status) + " " + reply.body);
      break;
    }
  }
  // Must come before failures is read and before the store is compared, as the thread may still be
  // adding.
  commandLine.join();
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(pageFailures, std::vector<std::string>{});
  std::set<std::string> expected = {"Bench DMM"}, found;
  for (int n = 0; n < kEdits; ++n) {
    expected.insert(name("Cli", n));
    expected.insert(name("Page", n));
  }
  for (const Json& asset : ParsedOutput(Succeed({"show", "HardwareAssets", "--json"}))) found.insert(asset["name"]);
  // Equality of the sets shows both that no add was lost and that no unexpected asset appeared.
  EXPECT_EQ(found, expected);
  // Not a promise of the test's timing, but a run where the page never lost once says little.
  RecordProperty("PageEditsToldOfAChange", told);
}

}  // namespace
}  // namespace cli_testing
