// How a command ends early: a message for stderr and the exit status the tool returns.
#pragma once

#include <platform/platform.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace corvane_cli {

enum ExitStatus : int { kSuccess = 0, kRefused = 1, kUsage = 2 };

// What the store said when it refused a call, for callers that show it apart from the tool's
// context (the configuration page puts the description beside the field).
struct StoreRefusal {
  HRESULT hresult = S_OK;
  std::string description;
  std::string source;  // the error record's source; empty when the store left none
};

class CommandFailure : public std::runtime_error {
 public:
  CommandFailure(std::string message, int status = kRefused)
      : std::runtime_error(std::move(message)), status_(status) {}
  CommandFailure(std::string message, StoreRefusal refusal)
      : std::runtime_error(std::move(message)), status_(kRefused), refusal_(std::move(refusal)) {}
  int status() const { return status_; }
  // Set when the failure is the store's refusal of a call; none for the tool's own.
  const std::optional<StoreRefusal>& refusal() const { return refusal_; }

 private:
  int status_;
  std::optional<StoreRefusal> refusal_;
};

// The record the store left on this thread for a failed call, taken off the thread; the status
// in hexadecimal as its description when there is none.
StoreRefusal TakeRefusal(HRESULT hr);
// Its description alone.
std::string TakeFailureDescription(HRESULT hr);

// Takes the record a failed call left on this thread, for a failure the tool can live with.
void DiscardFailure();

// Throws a refusal carrying the store's own description when hr is a failure. context says what
// was being done; the description follows it on a line of its own, exactly as the store gave it.
void Check(HRESULT hr, const std::string& context);

}  // namespace corvane_cli
