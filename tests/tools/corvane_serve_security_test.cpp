// The rules every request to corvane serve must keep, each broken on purpose over HTTP.
#include <functional>

#include "tools/serve_fixture.h"

namespace cli_testing {
namespace {

// Overwrites the first header whose name matches exactly, or appends the header when there is
// none. Replacing in place keeps a single Host or Origin in the request, so a rule below is broken
// by the new value and not by a duplicate. The comparison is case-sensitive: "host" would not
// match "Host" and would be added beside it.
void SetHeader(HttpRequest& request, const std::string& name, const std::string& value) {
  for (auto& header : request.headers)
    if (header.first == name) {
      header.second = value;
      return;
    }
  request.headers.emplace_back(name, value);
}

// Removes each header with exactly this name; a request that has none is left as it was.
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
  // An empty token would pass this check, since it has no character outside the set; the length
  // check on the next line is what catches it. The 64 hex digits spell 32 bytes.
  EXPECT_EQ(csrf.find_first_not_of("0123456789abcdef"), std::string::npos) << csrf;
  EXPECT_EQ(csrf.size(), 64u);
  EXPECT_EQ(Get("/page/index.html").status, 200);
  // Each run draws its own.
  ServeProcess other({"--store", Master().string()}, runner_.environment());
  // The second server runs on the same store while the fixture's is still up. It is addressed as
  // localhost, so the 200 also shows that this name is accepted in Host.
  const HttpReply otherPage = Exchange(other.port(), {"GET", "/", {{"Host", "localhost:" + std::to_string(other.port())}}, ""});
  EXPECT_EQ(otherPage.status, 200);
  EXPECT_EQ(otherPage.body.find(csrf), std::string::npos);
  EXPECT_EQ(other.Stop().status, 0);
}

// Whatever the answer, the browser is told to run no script but the page's own, sniff no type
// and keep nothing.
TEST_F(ServeTest, EveryAnswerCarriesTheSecurityHeaders) {
  // The targets mix the page, a read of the API, a page file that is missing and an entry named
  // Nope, so the headers are checked on answers of different handlers. The status is not checked
  // here, only shown when a header is wrong.
  for (const char* target : {"/", "/api/store", "/page/missing.js", "/api/show?path=Nope"}) {
    for (const std::string& host : {Host(), std::string("evil.example")}) {
      const HttpReply reply = Get(target, {{"Host", host}});
      // The trace is added to any failure up to the end of this iteration, so the checks below
      // need not name the target and host themselves.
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

// One row of the table: spoil alters a copy of a valid edit in place, and status and reason are
// what the server must then answer. The reason is kept without its line end, which the test adds
// when it compares.
struct BrokenRule {
  std::string what;
  std::function<void(HttpRequest&)> spoil;
  int status;
  std::string reason;
};

// Each request would be a good edit but for one rule; each gets its status and reason and the
// store file stays as it was.
TEST_F(ServeTest, ARequestThatBreaksARuleIsRefusedAndChangesNothing) {
  // That is 1048577 spaces, one more than 1 MiB, so the body is too large whatever the edit itself
  // adds. The row below inserts them before the closing brace, where JSON allows white space; the
  // body still parses and its size is the one rule broken.
  const std::string huge(1024 * 1024 + 1, ' ');
  // The path rows show that the check is made on the decoded path: %2e and %2E both give a dot and
  // %5c gives a backslash. In the UTF-8 rows, the byte FF never occurs in UTF-8, and C0 80 is an
  // overlong form of U+0000, which UTF-8 forbids. One row breaks the path and the other the query,
  // with the same answer.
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
  // Built once, before the loop. The version inside stays current because a refused edit must
  // leave the file alone.
  const HttpRequest good = Edit("/api/set", {{"path", "HardwareAssets/Bench DMM"}, {"property", "Description"},
                                             {"value", "changed"}});
  for (const BrokenRule& rule : rules) {
    // Each rule spoils its own copy; without it the faults would pile up from row to row.
    HttpRequest request = good;
    rule.spoil(request);
    const HttpReply reply = Send(request);
    EXPECT_EQ(reply.status, rule.status) << rule.what;
    EXPECT_EQ(reply.body, rule.reason + "\n") << rule.what;
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8") << rule.what;
    // Checked after each request and not once at the end, so a failure names the rule whose
    // request wrote to the file.
    EXPECT_EQ(ReadAll(Master()), before) << rule.what;
  }
  // An edit with the right method carries no Allow header. It comes after the loop because it may
  // change the store, which the loop compares with its first state.
  EXPECT_EQ(Send(Edit("/api/set", {{"path", "HardwareAssets/Bench DMM"}, {"property", "Description"}, {"value", "x"}}))
                .header("allow"),
            "");
  HttpRequest get = good;
  get.method = "GET";
  // HTTP asks a 405 answer to name the methods that would work, here POST.
  EXPECT_EQ(Send(get).header("allow"), "POST");
}

TEST_F(ServeTest, ServesNoFileButThePagesOwn) {
  // The doubled slash and %2f both leave an absolute path behind "/page/", which must not be
  // opened as a file. "index.html.bak" begins with the name of a real page file, so a match on the
  // start of the name would not do.
  const std::vector<std::string> targets = {"/page/", "/page/nothing.js", "/page/index.html.bak", "/etc/passwd",
                                            "/page//etc/passwd", "/page/%2fetc%2fpasswd", "/api"};
  for (const std::string& target : targets) {
    const HttpReply reply = Get(target);
    EXPECT_EQ(reply.status, 404) << target;
    // The system's passwd file holds a line for root that starts with this text, so finding it
    // would mean that the file was sent.
    EXPECT_EQ(reply.body.find("root:"), std::string::npos) << target;
  }
}

TEST_F(ServeTest, RefusesToListenBeyondLoopbackWithoutAToken) {
  const CliResult result = Run({"serve", "--store", Master().string(), "--listen", "0.0.0.0"});
  EXPECT_EQ(result.status, 2);
  // Nothing on standard output means that no URL was announced before the refusal.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "corvane: --listen 0.0.0.0 reaches beyond this machine; it needs --token\n");
}

TEST_F(ServeTest, TokenModeWantsTheBearerTokenOnEveryApiRequest) {
  // The fixture's server was started without --token, so it is stopped and another takes its
  // place. Host() has to be asked after that, as the new server has a port of its own.
  server_->Stop();
  Start({"--store", Master().string(), "--listen", "127.0.0.1", "--token"});
  const std::string prefix = "http://" + Host() + "/#token=";
  // This must be fatal: with a URL shorter than the prefix, substr below would throw instead of
  // reporting the URL.
  ASSERT_TRUE(server_->url().starts_with(prefix)) << server_->url();
  const std::string token = server_->url().substr(prefix.size());
  EXPECT_EQ(token.size(), 64u);
  const std::string refusal = "this server needs its token: Authorization: Bearer TOKEN\n";
  // The refused requests have no header, a token of the right length but wrong digits, and the
  // right token without the word Bearer. The last row differs from the third by that word alone.
  const std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, int>> cases = {
      {{}, 403},
      {{{"Authorization", "Bearer " + std::string(64, 'f')}}, 403},
      {{{"Authorization", token}}, 403},
      {{{"Authorization", "Bearer " + token}}, 200},
  };
  for (const auto& [headers, status] : cases) {
    const HttpReply reply = Get("/api/store", headers);
    // The row without headers has no element 0, so it is named by a fixed text.
    EXPECT_EQ(reply.status, status) << (headers.empty() ? "no header" : headers[0].second);
    if (status == 403) {
      EXPECT_EQ(reply.body, refusal);
    }
  }
  // The page itself loads without it: it finds the token in the URL's fragment.
  EXPECT_EQ(Get("/").status, 200);
}

// Every answer of the API is JSON, which cannot carry these bytes back in a refusal.
TEST_F(ServeTest, AReadWhoseQueryIsNotUtf8IsABadRequest) {
  // FF is no UTF-8 byte at all, ED A0 80 would be the surrogate U+D800, and F4 90 80 80 would be
  // U+110000, one past the last code point. A check of the bit patterns alone would let the last
  // two through.
  for (const char* target : {"/api/show?path=%FF", "/api/resolve?name=%FF", "/api/ls?path=SoftwareModules/%FF",
                             "/api/search?q=%ED%A0%80", "/api/show?path=HardwareAssets/%F4%90%80%80"}) {
    const HttpReply reply = Get(target);
    EXPECT_EQ(reply.status, 400) << target;
    EXPECT_EQ(reply.body, "the path or the query is not UTF-8\n") << target;
  }
  // The counterpart: characters that take two, three and four bytes in UTF-8 are accepted.
  EXPECT_EQ(Get("/api/search?q=" + QueryText("\u00e9\u4e2d\U0001F600")).status, 200);
}

// A store path in the query is no path of the server: "\/" and ".." there name entries.
TEST_F(ServeTest, AQueryMayHoldWhatAPathMayNot) {
  // The slash is part of the module's name. In a store path it is written "\/" so that it does not
  // separate two levels; in these literals "\\/" is that same pair.
  Succeed({"add", "module", "Vendor/Model"});
  Succeed({"add", "asset", ".."});
  const std::vector<std::string> targets = {"/api/show?path=SoftwareModules/Vendor\\/Model",
                                            "/api/show?path=" + QueryText("SoftwareModules/Vendor\\/Model"),
                                            "/api/show?path=HardwareAssets/.."};
  for (const std::string& target : targets) {
    const HttpReply reply = Get(target);
    EXPECT_EQ(reply.status, 200) << target << ": " << reply.body;
  }
  // The bytes must equal the command's own output, so the escaped path has led both to the same
  // entry.
  EXPECT_EQ(Get(targets[0]).body, Succeed({"show", "SoftwareModules/Vendor\\/Model", "--json"}).out);
}

}  // namespace
}  // namespace cli_testing
