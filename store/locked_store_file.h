// The advisory lock an edit holds on a store file from reading it to saving it.
//
// A save replaces the file by renaming a new one over it, so the lock is taken on the file the
// path names *after* the lock is granted: a lock won on a file that has meanwhile been replaced
// is given up and taken again on the new one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace corvane {

class LockedStoreFile {
 public:
  LockedStoreFile() = default;
  ~LockedStoreFile() { Release(); }
  LockedStoreFile(const LockedStoreFile&) = delete;
  LockedStoreFile& operator=(const LockedStoreFile&) = delete;

  // Waits for the lock on the regular file path names. False with errno when the file cannot be
  // opened or locked, or (NotRegular) when it is a folder, a FIFO or a device.
  bool Lock(const std::string& path);
  void Release();

  // Whether the last failed Lock found something other than a regular file.
  bool NotRegular() const { return notRegular_; }

  // Whether path still names the locked file.
  bool StillNamedBy(const std::string& path) const;
  // A digest of the locked file's bytes; false with errno when they cannot be read.
  bool Digest(std::uint64_t* digest, off_t* size) const;

 private:
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool notRegular_ = false;
};

}  // namespace corvane
