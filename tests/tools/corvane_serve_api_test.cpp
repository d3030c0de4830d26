// The JSON API of corvane serve: what each endpoint answers, against the command of its name, and
// edits made, refused, stale and raced with the command line.
#include <set>
#include <thread>

#include "tools/serve_fixture.h"

namespace cli_testing {
namespace {

// Compared whole with the description in a 409 answer, so the server's wording and this text have
// to change together.
constexpr const char* kChanged = "The store file changed since the page read it; the current store is shown.";

// The same bytes the command prints with --json (or as text), from the same function.
TEST_F(ServeTest, EachReadingEndpointAnswersWhatItsCommandPrints) {
  // Pairs a request target with the command line whose standard output must equal the reply body
  // byte for byte. The format=text target goes with resolve without --json. A path holding blanks
  // goes through QueryText so that it survives as one query value.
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
  for (const auto& [target, args] : cases) {
    const HttpReply reply = Get(target);
    EXPECT_EQ(reply.status, 200) << target << ": " << reply.body;
    EXPECT_EQ(reply.body, Succeed(args).out) << target;
    // The version header is expected on text replies as well as JSON ones. Nothing in this loop
    // edits the store, so the version must also stay the same from one pass to the next.
    EXPECT_EQ(reply.header("x-corvane-version"), Version()) << target;
  }
  EXPECT_EQ(Get("/api/resolve?name=DMM1&format=text").header("content-type"), "text/plain; charset=utf-8");
}

TEST_F(ServeTest, StoreAndLsListTheCollectionsAndEntriesAsLsDoes) {
  const Json store = Json::parse(Get("/api/store").body);
  EXPECT_EQ(store["file"], Master().string());
  std::vector<std::string> names;
  for (const Json& collection : store["collections"]) names.push_back(collection["name"]);
  // Compared as a list and not sorted first, so the order of the collections is checked too. The
  // index 2 used next for HardwareAssets relies on it.
  EXPECT_EQ(names, (std::vector<std::string>{"PublishedAPIs", "SoftwareModules", "HardwareAssets", "Sessions",
                                             "DriverSessions", "LogicalNames"}));
  EXPECT_EQ(store["collections"][2], (Json{{"name", "HardwareAssets"}, {"key", "hardwareAssets"}, {"count", 1}}));

  // The empty path stands for the root of the store, which the command lists when ls is given no
  // argument at all.
  for (const std::string& path : {std::string(), std::string("SoftwareModules/ACME34401"),
                                  std::string("SoftwareModules/ACME34401/DataComponents"), std::string("PublishedAPIs")}) {
    const Json level = Json::parse(Get("/api/ls?path=" + QueryText(path)).body);
    // Rebuilds the text form of ls, one name to a line, from the JSON items. Comparing it with the
    // command's output checks names, count and order in one step.
    std::string listed;
    for (const Json& item : level["items"]) listed.append(item["name"].get<std::string>()).append("\n");
    EXPECT_EQ(listed, Succeed(path.empty() ? std::vector<std::string>{"ls"} : std::vector<std::string>{"ls", path}).out)
        << path;
    // No limit is sent here, so the whole level fits in the answer and total must equal the number
    // of items.
    EXPECT_EQ(level["total"], level["items"].size()) << path;
  }
  // The module has three components in this order: Configurable Initial Settings, Timeout,
  // TriggerSource. An offset of 1 skips the first and a limit of 1 stops after Timeout, while
  // total still tells 3, the size of the level and not of the slice.
  const Json components = Json::parse(Get("/api/ls?path=SoftwareModules/ACME34401/DataComponents&offset=1&limit=1").body);
  EXPECT_EQ(components, (Json{{"path", "SoftwareModules/ACME34401/DataComponents"},
                              {"total", 3},
                              {"items",
                               {{{"name", "Timeout"},
                                 {"path", "SoftwareModules/ACME34401/DataComponents/Timeout"},
                                 {"kind", "Integer"},
                                 {"hasChildren", false}}}}}));
  const Json driver = Json::parse(Get("/api/ls?path=SoftwareModules/ACME34401").body)["items"][0];
  // The items directly under a module are its collections, DataComponents among them. They are not
  // entries with a kind of their own, so kind is null.
  EXPECT_EQ(driver["kind"], nullptr);
  // 1001 is one above the highest limit accepted. Such a request is refused with 400 instead of
  // being cut down to 1000.
  EXPECT_EQ(Get("/api/ls?limit=1001").status, 400);
  EXPECT_EQ(Get("/api/ls?limit=1001").body, "limit is a whole number from 0 to 1000\n");
}

TEST_F(ServeTest, SearchFindsNamesAtAnyDepthInAnyLetterCase) {
  const Json found = Json::parse(Get("/api/search?q=bench").body);
  EXPECT_EQ(found, (Json{{"items",
                          {{{"name", "Bench DMM"}, {"path", "HardwareAssets/Bench DMM"}, {"kind", "HardwareAsset"}},
                           {{"name", "BenchDmmSession"}, {"path", "DriverSessions/BenchDmmSession"}, {"kind", "DriverSession"}}}},
                         {"more", false}}));
  // Two names match bench, as shown above. With a limit of 1 the answer holds one of them, and
  // more turns true to tell that a match was left out.
  const Json first = Json::parse(Get("/api/search?q=bench&limit=1").body);
  EXPECT_EQ(first["items"].size(), 1u);
  EXPECT_EQ(first["more"], true);
  const Json nested = Json::parse(Get("/api/search?q=RANGE").body);
  // Fatal on purpose: the next line reads the first item, which an empty result does not have.
  ASSERT_FALSE(nested["items"].empty());
  EXPECT_EQ(nested["items"][0]["path"], "SoftwareModules/ACME34401/DataComponents/Configurable Initial Settings/DataComponents/Range");
}

TEST_F(ServeTest, AnEditIsMadeAsTheCommandMakesItAndTellsTheNewVersion) {
  const std::string before = Version();
  const HttpReply reply = Send(Edit("/api/set", {{"path", "SoftwareModules/ACME34401/DataComponents/Timeout"},
                                                 {"property", "Value"},
                                                 {"value", "5000"}}));
  // Fatal because the lines below parse the body as the JSON of a successful edit, and a refused
  // request may answer in plain text.
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json answer = Json::parse(reply.body);
  EXPECT_EQ(answer["message"], "set Value of SoftwareModules/ACME34401/DataComponents/Timeout to \"5000\"\n");
  EXPECT_NE(answer["version"], before);
  EXPECT_EQ(answer["version"], Version());
  // The value was sent as the string "5000" and the message quotes it as such, but the store holds
  // it under the component's own type, so show prints the number 5000.
  EXPECT_EQ(ParsedOutput(Succeed({"show", "SoftwareModules/ACME34401/DataComponents/Timeout", "--json"}))["value"], 5000);

  // The order matters: bind names the asset Scope, which the first edit adds. The structure is
  // given only its module under "in", and the message shows that it lands in that module's
  // DataComponents.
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
  // Matched to the edits by index, so an edit added or moved above needs its message at the same
  // place here.
  const std::vector<std::string> messages = {
      "added HardwareAsset Scope in HardwareAssets\n",
      "added Structure Channel Defaults in SoftwareModules/ACME34401/DataComponents\n",
      "bound BenchDmmSession to the hardware asset Scope\n",
      "removed SoftwareModules/ACME34401/DataComponents/TriggerSource\n"};
  for (size_t i = 0; i < edits.size(); ++i) {
    // Edit is called inside the loop because it supplies the version. A successful edit changes
    // the version, so requests all built beforehand would be answered 409 from the second one on.
    const HttpReply done = Send(Edit(edits[i].first, edits[i].second));
    EXPECT_EQ(done.status, 200) << edits[i].second.dump() << ": " << done.body;
    EXPECT_EQ(Json::parse(done.body)["message"], messages[i]);
  }
  EXPECT_EQ(Succeed({"ls", "SoftwareModules/ACME34401/DataComponents"}).out,
            "Channel Defaults\nConfigurable Initial Settings\nTimeout\n");
  EXPECT_EQ(ParsedOutput(Succeed({"show", "DriverSessions/BenchDmmSession", "--json"}))["hardwareAsset"], "Scope");
}

TEST_F(ServeTest, AnEditTheStoreRefusesTellsTheStoresDescriptionAndWritesNothing) {
  const std::string before = ReadAll(Master());
  // The module still refers to this published API, so the store itself refuses the removal. The
  // request is well formed, which is why the status is 422 and not 400.
  const HttpReply reply = Send(Edit("/api/remove", {{"path", "PublishedAPIs/Dmm.4.1.COM"}}));
  EXPECT_EQ(reply.status, 422);
  const Json answer = Json::parse(reply.body);
  EXPECT_EQ(answer["error"], "refused");
  EXPECT_EQ(answer["description"],
            "Corvane.ZelPublishedAPICollection.1: Remove failed.  The element can not be removed from the global "
            "collection when it is referenced in the local collections. ");
  // Null because the refusal concerns no single property. The bad Value further down names its
  // property instead.
  EXPECT_EQ(answer["property"], nullptr);
  EXPECT_TRUE(answer["hresult"].is_number_integer());
  // A failing HRESULT has its top bit set and is sent as a signed number: 0x80004005, for example,
  // would be -2147467259. Reading it as long long keeps an unsigned 2147500037 from wrapping round
  // and passing as negative.
  EXPECT_LT(answer["hresult"].get<long long>(), 0);
  EXPECT_EQ(ReadAll(Master()), before);

  // Leading digits are not enough: the whole text must be a number within the signed 32-bit range,
  // so "12abc" is refused and not taken as 12.
  const HttpReply value = Send(Edit("/api/set", {{"path", "SoftwareModules/ACME34401/DataComponents/Timeout"},
                                                 {"property", "Value"},
                                                 {"value", "12abc"}}));
  EXPECT_EQ(value.status, 422);
  EXPECT_EQ(Json::parse(value.body)["description"], "\"12abc\" is not a whole number from -2147483648 to 2147483647 (Value)");
  EXPECT_EQ(Json::parse(value.body)["property"], "Value");
  EXPECT_EQ(ReadAll(Master()), before);
}

TEST_F(ServeTest, AnEditWithoutItsFieldsIsABadRequest) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not json", "the body is not a JSON object"},
      {R"([1])", "the body is not a JSON object"},
      {R"({"path": "HardwareAssets/Bench DMM"})", "the body needs \"version\""},
  };
  // Only the body is replaced in copies of this request. Its headers stay acceptable, so the 400
  // comes from the body and not from an earlier check.
  const HttpRequest good = Edit("/api/remove", {{"path", "HardwareAssets/Bench DMM"}});
  for (const auto& [body, reason] : cases) {
    HttpRequest request = good;
    request.body = body;
    const HttpReply reply = Send(request);
    EXPECT_EQ(reply.status, 400) << body;
    EXPECT_EQ(reply.body, reason + "\n") << body;
  }
  // Edit fills in the version by itself, so an empty object leaves path as the field found
  // missing.
  const HttpReply noPath = Send(Edit("/api/remove", Json::object()));
  EXPECT_EQ(noPath.status, 400);
  EXPECT_EQ(noPath.body, "the body needs \"path\"\n");
}

TEST_F(ServeTest, TheFileIsReadAgainAfterTheCommandLineChangedIt) {
  const std::string before = Version();
  EXPECT_EQ(Json::parse(Get("/api/show?path=" + QueryText("HardwareAssets/Bench DMM")).body)["description"],
            "Bench multimeter");
  Succeed({"set", "HardwareAssets/Bench DMM", "Description", "Moved to rack 2"});
  const HttpReply after = Get("/api/show?path=" + QueryText("HardwareAssets/Bench DMM"));
  EXPECT_EQ(Json::parse(after.body)["description"], "Moved to rack 2");
  EXPECT_NE(after.header("x-corvane-version"), before);
}

TEST_F(ServeTest, AnEditFromAViewTheFileNoLongerMatchesIsRefused) {
  // Taken before the command line writes, and sent explicitly below in place of the current
  // version that Edit would supply.
  const std::string seen = Version();
  Succeed({"set", "HardwareAssets/Bench DMM", "Description", "from the command line"});
  const std::string after = ReadAll(Master());
  const HttpReply reply = Send(Edit("/api/set", {{"path", "HardwareAssets/Bench DMM"},
                                                 {"property", "Description"},
                                                 {"value", "from the page"},
                                                 {"version", seen}}));
  EXPECT_EQ(reply.status, 409);
  // The answer carries the version of the file as it is now, which lets a page send its edit again
  // without another request.
  EXPECT_EQ(Json::parse(reply.body), (Json{{"error", "changed"}, {"description", kChanged}, {"version", Version()}}));
  EXPECT_EQ(ReadAll(Master()), after);
}

// The page and the command line add at the same time; every add of both is in the file at the
// end. The page's losers are told (409) and try again with the version they are given.
TEST_F(ServeTest, ThePageAndTheCommandLineEditingAtOnceLoseNothing) {
  constexpr int kEdits = 40;
  const auto name = [](const char* who, int n) { return std::string(who) + "_" + std::to_string(n); };
  // Written only by the command line's thread and read after the join, so it needs no lock. The
  // page's failures go into a list of their own for the same reason.
  std::vector<std::string> failures;
  std::thread commandLine([&] {
    for (int n = 0; n < kEdits; ++n) {
      const CliResult result = Run({"add", "asset", name("Cli", n), "IOResourceDescriptor=TCPIP::" + name("Cli", n),
                                    "--store", Master().string()});
      if (result.status != 0) failures.push_back(result.err);
    }
  });
  const std::string csrf = Csrf();
  std::string version = Version();
  int told = 0;
  std::vector<std::string> pageFailures;
  for (int n = 0; n < kEdits; ++n) {
    for (;;) {
      const Json body = {{"kind", "asset"}, {"name", name("Page", n)},
                         {"properties", {{"IOResourceDescriptor", "TCPIP::" + name("Page", n)}}}, {"version", version}};
      // Built by hand, not with Edit, so that the version sent is the one from the page's last
      // answer. A version read just before sending would hide most of the races this test is
      // after.
      const HttpReply reply = Send({"POST", "/api/add",
                                    {{"Host", Host()}, {"Origin", "http://" + Host()}, {"X-Corvane-CSRF", csrf},
                                     {"Content-Type", "application/json"}},
                                    body.dump()});
      // Both answers carry a version. The one from a 200 is needed for the next add, since the
      // page's own edit has made the old version stale.
      if (reply.status == 200 || reply.status == 409) version = Json::parse(reply.body)["version"];
      if (reply.status == 200) break;
      if (reply.status == 409) {
        ++told;
        // Tries the same name again with the new version. Any other status is recorded below and
        // ends the attempts for that name, so an unexpected refusal cannot loop.
        continue;
      }
      pageFailures.push_back(std::to_string(reply.status) + " " + reply.body);
      break;
    }
  }
  // Must come before failures and the final store are read, because until then the other thread
  // may still be writing both.
  commandLine.join();
  EXPECT_EQ(failures, std::vector<std::string>{});
  EXPECT_EQ(pageFailures, std::vector<std::string>{});
  // Bench DMM is in the station's store from the start, so 40 adds from either side make 81 names.
  // Sets are used because the order in the file depends on how the two sides interleaved.
  std::set<std::string> expected = {"Bench DMM"}, found;
  for (int n = 0; n < kEdits; ++n) {
    expected.insert(name("Cli", n));
    expected.insert(name("Page", n));
  }
  for (const Json& asset : ParsedOutput(Succeed({"show", "HardwareAssets", "--json"}))) found.insert(asset["name"]);
  EXPECT_EQ(found, expected);
  // Not a promise of the test's timing, but a run where the page never lost once says little.
  RecordProperty("PageEditsToldOfAChange", told);
}

}  // namespace
}  // namespace cli_testing
