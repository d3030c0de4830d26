// An advisory lock on a store file, held from reading it to saving it, so that two edits of one
// file one after the other each see the other's change.
//
// Saving replaces the file by renaming a new one over it, so the lock is taken on the file the
// path names *after* the lock is granted: a lock won on a file that has meanwhile been replaced
// is given up and taken again on the new one.
#pragma once

#include <string>

namespace corvane_cli {

class StoreFileLock {
 public:
  // Waits for the lock; throws a refusal when the file cannot be opened.
  explicit StoreFileLock(const std::string& path);
  ~StoreFileLock();
  StoreFileLock(const StoreFileLock&) = delete;
  StoreFileLock& operator=(const StoreFileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace corvane_cli
