// corvane serve as a process: its URL line, its signals, the browser it starts.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "tools/serve_fixture.h"

namespace cli_testing {
namespace {

// Every file of the page's folder, byte for byte, with the type its extension calls for.
TEST_F(ServeTest, EveryFileOfThePageIsServedAsItIs) {
  const std::map<std::string, std::string> types = {{".html", "text/html; charset=utf-8"},
                                                    {".js", "text/javascript; charset=utf-8"},
                                                    {".css", "text/css; charset=utf-8"}};
  const fs::path folder = CORVANE_SOURCE_DIR "/tools/corvane/page";
  int files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    const HttpReply reply = Get("/page/" + name);
    EXPECT_EQ(reply.status, 200) << name;
    EXPECT_EQ(reply.body, ReadAll(entry.path())) << name;
    const auto type = types.find(entry.path().extension().string());
    if (type != types.end()) {
      EXPECT_EQ(reply.header("content-type"), type->second) << name;
    }
  }
  EXPECT_GT(files, 0);
}

// The URL is printed before the server takes its first request; a signal at once must still stop it.
TEST_F(ServeTest, ASignalRightAfterTheUrlStopsTheServer) {
  for (int run = 0; run < 10; ++run) {
    ServeProcess quick({"--store", Master().string()}, runner_.environment());
    ASSERT_NE(quick.port(), 0);
    const ServeProcess::Ending ending = quick.Stop(run % 2 == 0 ? SIGTERM : SIGINT);
    EXPECT_EQ(ending.status, 0) << "run " << run << ": " << ending.err;
  }
}

TEST_F(ServeTest, EndsWithStatusZeroOnSigint) {
  const ServeProcess::Ending ending = server_->Stop(SIGINT);
  EXPECT_EQ(ending.status, 0) << ending.err;
  EXPECT_EQ(ending.err, "");
  server_.reset();
}

// The browser is started with the URL as one argument and no shell; a browser that does not start
// is a warning and the page is served all the same.
TEST_F(ServeTest, OpenStartsTheBrowserOrWarns) {
  server_->Stop();
  const fs::path bin = Folder() / "bin";
  fs::create_directories(bin);
  const fs::path opened = Folder() / "opened.txt";
  WriteAll(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + opened.string() + "'\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  std::vector<std::string> environment = runner_.environment();
  std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("PATH="); });
  environment.push_back("PATH=" + bin.string());
  {
    ServeProcess withBrowser({"--store", Master().string(), "--open"}, environment);
    ASSERT_NE(withBrowser.port(), 0);
    // The script writes its two lines at once, when it has run.
    for (int wait = 0; wait < 200 && std::ranges::count(ReadAll(opened), '\n') < 2; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(ReadAll(opened), "1\n" + withBrowser.url() + "\n");
    const ServeProcess::Ending ending = withBrowser.Stop();
    EXPECT_EQ(ending.status, 0);
    EXPECT_EQ(ending.err, "");
  }
  fs::remove(bin / "xdg-open");
  ServeProcess noBrowser({"--store", Master().string(), "--open"}, environment);
  ASSERT_NE(noBrowser.port(), 0);
  EXPECT_EQ(Exchange(noBrowser.port(), {"GET", "/api/store", {{"Host", "127.0.0.1:" + std::to_string(noBrowser.port())}}, ""})
                .status,
            200);
  const ServeProcess::Ending ending = noBrowser.Stop();
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(ending.err, "corvane: warning: cannot start a browser (xdg-open): No such file or directory\n");
  server_.reset();
}

}  // namespace
}  // namespace cli_testing
