// The machine the threads share, set up before any thread starts: a registry file of the test's
// own naming a data folder with the shipped schema (every store reads it when it is made and when
// it reads a file), and a work folder for each thread. Afterwards no object may be left alive.
#pragma once

#include <gtest/gtest.h>
#include <platform/object.h>

#include <filesystem>
#include <string>

#include "support/error_record.h"
#include "support/scratch_registry.h"

namespace threads_testing {

namespace fs = std::filesystem;

constexpr const char* kShippedSchema = CORVANE_SOURCE_DIR "/data/ZelConfigurationStore_1-6.xsd";

class ScratchStationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Data());
    fs::copy_file(kShippedSchema, Data() / "ZelConfigurationStore_1-6.xsd");
    registry_.SetBoth("SOFTWARE\\ZEL", "ZelDataDir", Data().string());
    testing_support::TakeErrorRecord();
    baseline_ = cvplat::LiveObjectCount();
  }
  // Threads are joined by now, and the records they left went with them.
  void TearDown() override { EXPECT_EQ(cvplat::LiveObjectCount(), baseline_); }

  fs::path Data() const { return registry_.folder() / "data"; }
  // A folder of the thread's own.
  fs::path Work(int thread) const {
    const fs::path folder = registry_.folder() / ("thread-" + std::to_string(thread));
    fs::create_directories(folder);
    return folder;
  }

  testing_support::ScratchRegistry registry_;
  long baseline_ = 0;
};

}  // namespace threads_testing
