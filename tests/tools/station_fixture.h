// A test whose master store holds the station (station.h), ready to look at or to change.
#pragma once

#include "tools/cli_fixture.h"
#include "tools/station.h"

namespace cli_testing {

class StationTest : public CliTest {
 protected:
  void SetUp() override {
    const BuiltStation& station = Station();
    ASSERT_EQ(station.failure, "") << "building the station through the tool failed";
    Init();
    WriteAll(Master(), station.store);
  }
};

}  // namespace cli_testing
