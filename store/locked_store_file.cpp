#include "store/locked_store_file.h"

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

// FNV-1a over the bytes: it only has to tell one version of a file from another written by a
// careless writer, not to resist anyone.
bool LockedStoreFile::Digest(std::uint64_t* digest, off_t* size) const {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  off_t offset = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = cvplat::io::ReadAt(fd_, buffer, sizeof buffer, offset);
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      hash ^= static_cast<unsigned char>(buffer[i]);
      hash *= 0x100000001B3ull;
    }
    offset += n;
  }
  *digest = hash;
  *size = offset;
  return true;
}

}  // namespace corvane
