// The resolve index of a store just saved: written from the store in memory, so that the next
// look-up by name in the file needs no read of it.
#pragma once

#include <corvane/corvane.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace corvane {

// What a save wrote: the digest of the bytes as they were written, and the status of the new file
// taken from its own descriptor once it had replaced the old one.
struct SavedFile {
  std::uint64_t digest = 0;
  struct stat status {};
  bool known = false;  // the status could be taken
};

// Called once a save of store to file succeeded. Never fails the save: when the index cannot be
// written, none is left (an older one would only be found stale). The thread's error record is
// left as it was.
void IndexSavedStore(IZelConfigStore* store, const std::string& file, const SavedFile& saved) noexcept;

}  // namespace corvane
