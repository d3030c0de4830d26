// How many times a kill test kills its writer: KILL_TRIALS when it names a count (make stress sets
// it high), else the test's own small number.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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

// Runs work in a child process until it is killed after pause nanoseconds. True when the child
// was killed, false when it ended by itself first (work returns only when it failed).
template <class Work>
bool KillWhileWorking(Work work, long long pause) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    work();
    _exit(1);
  }
  const timespec wait{static_cast<time_t>(pause / 1'000'000'000), static_cast<long>(pause % 1'000'000'000)};
  nanosleep(&wait, nullptr);
  kill(child, SIGKILL);
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace testing_support
