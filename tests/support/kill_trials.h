// How many times a kill test kills its writer: KILL_TRIALS when it names a count (make stress sets
// it high), else the test's own small number.
#pragma once

#include <stdlib.h>

namespace testing_support {

inline int KillTrials(int fallback) {
  const char* text = getenv("KILL_TRIALS");
  if (text != nullptr) {
    char* end = nullptr;
    const long trials = strtol(text, &end, 10);
    if (end != text && *end == '\0' && trials > 0 && trials <= 1000000) return static_cast<int>(trials);
  }
  return fallback;
}

}  // namespace testing_support
