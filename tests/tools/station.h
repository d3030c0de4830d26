// A small test station built through the tool, the way a user would type it: a published API, a
// driver with settings (one a structure), physical names and ranges, an instrument, a driver
// session bound to both with virtual names, and the logical name DMM1.
#pragma once

#include <string>
#include <vector>

namespace cli_testing {

struct StationStep {
  std::vector<std::string> args;
  std::string says;  // the tool's whole report on stdout
};

const std::vector<StationStep>& StationSteps();

struct BuiltStation {
  std::string store;    // the store file's bytes after the last step
  std::string failure;  // the first step that went wrong, when one did
};

// Built once per test program, in a scratch folder of its own that is gone afterwards.
const BuiltStation& Station();

}  // namespace cli_testing
