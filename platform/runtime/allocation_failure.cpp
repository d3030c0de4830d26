/*
 * Holds one process-wide predicate that decides whether an allocation should be reported as
 * failed; with none set, the answer is no.
 */
#include <platform/allocation_failure.h>

#include <atomic>

namespace cvplat {
namespace {

std::atomic<AllocationFailurePredicate> predicate{nullptr};

}  // namespace

void SetAllocationFailurePredicate(AllocationFailurePredicate value) { predicate.store(value); }

bool AllocationShouldFail() {
  const AllocationFailurePredicate now = predicate.load(std::memory_order_relaxed);
  return now != nullptr && now();
}

}  // namespace cvplat
