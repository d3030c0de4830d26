#include "store/locked_store_file.h"

#include "store/file_digest.h"

#include <errno.h>
#include <fcntl.h>
#include <platform/file_io.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

bool LockedStoreFile::Lock(const std::string& path) {
  Release();
  notRegular_ = false;
  for (;;) {
    // No blocking open: a FIFO named as the store must not hang the editor.
    const int fd = cvplat::io::Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat opened {};
    const bool known = cvplat::io::StatOpen(fd, &opened) == 0;
    if (!known || !S_ISREG(opened.st_mode)) {
      const int error = known ? EINVAL : errno;
      notRegular_ = known;
      cvplat::io::Close(fd);
      errno = error;
      return false;
    }
    if (cvplat::io::Lock(fd, LOCK_EX) != 0) {
      const int error = errno;
      cvplat::io::Close(fd);
      errno = error;
      return false;
    }
    fd_ = fd;
    device_ = opened.st_dev;
    inode_ = opened.st_ino;
    if (StillNamedBy(path)) return true;
    // Replaced (or removed) while we waited: lock whatever the path names now.
    Release();
  }
}

void LockedStoreFile::Release() {
  if (fd_ >= 0) cvplat::io::Close(fd_);  // closing lets the lock go
  fd_ = -1;
}

bool LockedStoreFile::StillNamedBy(const std::string& path) const {
  struct stat named {};
  return fd_ >= 0 && cvplat::io::Stat(path.c_str(), &named) == 0 && named.st_dev == device_ && named.st_ino == inode_;
}

bool LockedStoreFile::Digest(std::uint64_t* digest, off_t* size) const { return DigestFile(fd_, digest, size); }

}  // namespace corvane
