// A seam for tests: the platform's own allocators (strings, task memory) ask this before they
// allocate, so that a test can make the Nth allocation fail and check that every operation then
// fails cleanly. Without a test setting it, nothing fails.
#pragma once

namespace cvplat {

// Called before each allocation of the platform's allocators; an allocation fails when it
// returns true. Null (the default) lets every allocation go to the system.
using AllocationFailurePredicate = bool (*)();
void SetAllocationFailurePredicate(AllocationFailurePredicate predicate);

// Whether the next allocation is to fail (for the allocators themselves).
bool AllocationShouldFail();

}  // namespace cvplat
