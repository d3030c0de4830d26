// A test whose master store holds the station (station.h), ready to look at or to change.
#pragma once

#include "tools/cli_fixture.h"
#include "tools/station.h"

#include <string>
#include <vector>

namespace cli_testing {

// A command line the tool must refuse: its exit status and all it writes on stderr.
struct Refusal {
  std::vector<std::string> args;
  int status;
  std::string err;  // all of stderr
};

class StationTest : public CliTest {
 protected:
  void SetUp() override {
    const BuiltStation& station = Station();
    ASSERT_EQ(station.failure, "") << "building the station through the tool failed";
    Init();
    WriteAll(Master(), station.store);
  }

  // Each refusal exits with its status, says exactly its text on stderr, prints nothing and
  // leaves the store file as it was.
  void ExpectRefused(const std::vector<Refusal>& refusals) {
    const std::string before = ReadAll(Master());
    for (const Refusal& refusal : refusals) {
      const CliResult result = Run(refusal.args);
      EXPECT_EQ(result.status, refusal.status) << Describe(refusal.args, result);
      EXPECT_EQ(result.out, "") << Describe(refusal.args, result);
      EXPECT_EQ(result.err, refusal.err) << Describe(refusal.args, result);
      EXPECT_EQ(ReadAll(Master()), before) << Describe(refusal.args, result);
    }
  }
};

}  // namespace cli_testing
