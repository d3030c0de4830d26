// A test double for the platform's file-system calls: the Nth call (of every kind, or of one
// kind) fails once with a chosen errno, as a failing disk, a full one or a refused permission
// would make it; or every call is first interrupted by a signal.
#pragma once

#include <platform/file_io.h>

#include <errno.h>

#include <atomic>
#include <optional>

namespace testing_support {

class FailingIo {
 public:
  using Call = cvplat::io::Call;

  // The call after `skip` others (of `kind` only, when given) fails with `error`.
  FailingIo(long skip, int error, std::optional<Call> kind = std::nullopt) {
    State& state = Shared();
    state.countdown = skip;
    state.error = error;
    state.kind = kind.value_or(Call::kOpen);
    state.anyKind = !kind.has_value();
    state.struck = false;
    cvplat::io::SetFaultPredicate(&Fail);
  }
  // Every call is interrupted once before it runs.
  struct Interrupting {};
  explicit FailingIo(Interrupting) {
    State& state = Shared();
    state.countdown = -1;
    state.interrupting = true;
    state.interrupted = 0;
    cvplat::io::SetFaultPredicate(&Fail);
  }
  ~FailingIo() {
    cvplat::io::SetFaultPredicate(nullptr);
    Shared().interrupting = false;
  }
  FailingIo(const FailingIo&) = delete;
  FailingIo& operator=(const FailingIo&) = delete;

  // Whether the failing call was reached.
  static bool Struck() { return Shared().struck; }
  static long Interruptions() { return Shared().interrupted; }

 private:
  struct State {
    std::atomic<long> countdown{-1};
    int error = 0;
    Call kind = Call::kOpen;
    bool anyKind = true;
    std::atomic<bool> struck{false};
    bool interrupting = false;
    std::atomic<bool> interruptNext{true};
    std::atomic<long> interrupted{0};
  };
  static State& Shared() {
    static State state;
    return state;
  }
  static int Fail(Call call) {
    State& state = Shared();
    if (state.interrupting) {
      // Every other ask is an interruption: each call is refused once with EINTR, then runs.
      if (state.interruptNext.exchange(!state.interruptNext.load())) {
        ++state.interrupted;
        return EINTR;
      }
      return 0;
    }
    if (!state.anyKind && call != state.kind) return 0;
    if (state.countdown.load() < 0 || state.countdown.fetch_sub(1) != 0) return 0;
    state.struck = true;
    return state.error;
  }
};

}  // namespace testing_support
