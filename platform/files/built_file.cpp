#include <errno.h>
#include <fcntl.h>
#include <platform/built_file.h>
#include <platform/file_io.h>
#include <sys/stat.h>

#include <utility>

#include "file_target.h"
#include "temporary_file.h"

namespace cvplat {

BuiltFile::BuiltFile(std::string target) : target_(std::move(target)) {
  save_detail::SweepDeadTemporaries(target_);
  fd_ = save_detail::CreateLockedTemporary(target_, &temporary_);
  if (fd_ < 0) return;
  struct stat made {};
  if (io::StatOpen(fd_, &made) != 0) {
    Discard();
    return;
  }
  madeAt_ = made.st_ctim;
}

BuiltFile::~BuiltFile() { Discard(); }

void BuiltFile::Discard() {
  if (fd_ < 0) return;
  // Removed before the lock goes with the descriptor, so no sweep takes a name being reused.
  io::Remove(temporary_.c_str());
  io::Close(fd_);
  fd_ = -1;
}

bool BuiltFile::Commit(mode_t mode) {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (io::SetMode(fd_, mode) != 0 || io::Sync(fd_) != 0 || io::Rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    Discard();
    errno = error;
    return false;
  }
  io::Close(fd_);
  fd_ = -1;
  // The rename reaches the disk with the folder; the file is in place already, so a failure here
  // is not one of the build.
  const int folder = io::Open(save_detail::FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    io::Sync(folder);
    io::Close(folder);
  }
  return true;
}

}  // namespace cvplat
