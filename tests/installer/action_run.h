// Runs one installer action on a package of the test's own, with a registry of its own, and
// collects what the action left: its result, the session's properties, the temporary rows and
// the log lines. Every run also checks that the action closed every handle it opened.
#pragma once

#include <gtest/gtest.h>
#include <pelmora/pelmora.h>
#include <platform/msi.h>
#include <platform/installer_session_contents.h>
#include <platform/process.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/package_folder.h"
#include "support/scratch_registry.h"

namespace pelmora_test {

inline bool Windows64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

struct Outcome {
  UINT result = 99;
  std::map<std::string, std::string> properties;
  std::vector<cvplat::MsiTemporaryRow> rows;
  std::vector<std::string> log;
};

using Action = UINT (*)(MSIHANDLE);

// A scratch registry and a package folder; `Run` may be called once per scene.
class Scene {
 public:
  const std::string& root() const { return registry.folder().native(); }
  // Replaces "@" with the scene's scratch folder.
  std::string At(const std::string& text) const {
    std::string result;
    for (const char c : text) {
      if (c == '@') {
        result.append(root());
      } else {
        result.push_back(c);
      }
    }
    return result;
  }

  Outcome Run(Action action, const std::vector<std::pair<std::string, std::string>>& set = {}) {
    Outcome outcome;
    MSIHANDLE session = 0;
    EXPECT_EQ(MsiOpenPackageA(package.path().c_str(), &session), ERROR_SUCCESS);
    for (const auto& [name, value] : set) {
      EXPECT_EQ(MsiSetPropertyA(session, name.c_str(), value.c_str()), ERROR_SUCCESS);
    }
    const std::string logFile = root() + "/install.log";
    EXPECT_EQ(MsiEnableLogA(INSTALLLOGMODE_INFO, logFile.c_str(), 0), ERROR_SUCCESS);
    outcome.result = action(session);
    MsiEnableLogA(0, nullptr, 0);
    outcome.properties = cvplat::MsiSessionProperties(session);
    outcome.rows = cvplat::MsiSessionTemporaryRows(session);
    EXPECT_EQ(MsiCloseHandle(session), ERROR_SUCCESS);
    EXPECT_EQ(MsiCloseAllHandles(), 0u) << "the action left handles open";
    std::ifstream in(logFile);
    for (std::string line; std::getline(in, line);) outcome.log.push_back(line);
    return outcome;
  }

  testing_support::ScratchRegistry registry;
  testing_support::PackageFolder package;
};

}  // namespace pelmora_test
