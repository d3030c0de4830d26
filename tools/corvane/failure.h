// How a command ends early: a message for stderr and the exit status the tool returns.
#pragma once

#include <platform/platform.h>

#include <stdexcept>
#include <string>

namespace corvane_cli {

enum ExitStatus : int { kSuccess = 0, kRefused = 1, kUsage = 2 };

class CommandFailure : public std::runtime_error {
 public:
  CommandFailure(std::string message, int status = kRefused)
      : std::runtime_error(std::move(message)), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// The description the store left on this thread for a failed call, taken off the thread; the
// status in hexadecimal when there is none.
std::string TakeFailureDescription(HRESULT hr);

// Takes the record a failed call left on this thread, for a failure the tool can live with.
void DiscardFailure();

// Throws a refusal carrying the store's own description when hr is a failure. context says what
// was being done; the description follows it on a line of its own, exactly as the store gave it.
void Check(HRESULT hr, const std::string& context);

}  // namespace corvane_cli
