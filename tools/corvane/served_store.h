// The store `serve` answers from: read from the file, kept with the file's identity, and read
// again whenever the file is no longer the one read, so that the page and the command line never
// disagree. Not thread-safe: the server makes its requests take turns.
#pragma once

#include "tools/corvane/edit_changes.h"
#include "tools/corvane/object_model.h"

#include <string>

namespace corvane_cli {

// The file's state as one opaque text: device, inode, size and the change times in nanoseconds,
// so that a save in place, a replacement and a touch all give another. "none" for no file.
std::string FileVersion(const std::string& file);

// An edit whose version is not the file's any more; nothing was written.
struct StaleVersion {
  std::string current;
};

class ServedStore {
 public:
  explicit ServedStore(std::string file) : file_(std::move(file)) {}

  const std::string& file() const { return file_; }

  // The store as the file holds it now, and the version it was read at. Throws the store's
  // refusal when the file does not read.
  IZelConfigStore* Current();
  const std::string& version() const { return version_; }

  // Makes the change through the edit facility (lock, read, change, atomic save) when the file is
  // still at version, checked under the edit's lock after its read, so that of two editors only
  // one can win. Returns what the change did; throws StaleVersion or the change's failure.
  std::string Edit(const std::string& version, const StoreChange& change);

 private:
  std::string file_;
  std::string version_;
  ComPtr<IZelConfigStore> store_;
};

}  // namespace corvane_cli
