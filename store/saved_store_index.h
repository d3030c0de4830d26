// The resolve index of a store just saved: written from the store in memory, so that the next
// look-up by name in the file needs no read of it.
#pragma once

#include <corvane/corvane.h>

#include <string>

namespace corvane {

// Called once a save of store to file succeeded. Never fails the save: when the index cannot be
// written, none is left (an older one would only be found stale). The thread's error record is
// left as it was.
void IndexSavedStore(IZelConfigStore* store, const std::string& file) noexcept;

}  // namespace corvane
