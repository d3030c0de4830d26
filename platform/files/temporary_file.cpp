// Temporary files of saves. A writer holds an exclusive flock on its temporary file until the
// rename is done, so a temporary file whose lock is free belongs to a writer that died.
#include "temporary_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <platform/file_io.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "file_target.h"

namespace cvplat::save_detail {
namespace {

constexpr std::size_t kRandomPart = 6;  // the XXXXXX of mkostemp

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Links are never followed and nothing but a regular file is opened: opening a device may do
// something by itself.
void RemoveIfDead(int folder, const char* name) {
  struct stat named {};
  if (io::StatAt(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return;
  const int fd = io::OpenAt(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat locked {};
  // The name is checked again once the lock is held: the writer may have renamed its file over
  // the final one meanwhile (and then the lock was on the final file), or a new file took the
  // name.
  if (io::StatOpen(fd, &locked) == 0 && S_ISREG(locked.st_mode) && io::Lock(fd, LOCK_EX | LOCK_NB) == 0 &&
      io::StatAt(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, locked)) {
    io::RemoveAt(folder, name, 0);
  }
  io::Close(fd);
}

}  // namespace

std::string TemporaryPrefix(const std::string& target) {
  // Appended piece by piece: GCC 12's optimizer warns falsely about "." + std::string&&.
  std::string prefix(1, '.');
  prefix += BaseNameOf(target);
  prefix += ".tmp-";
  return prefix;
}

void SweepDeadTemporaries(const std::string& target) {
  const std::string prefix = TemporaryPrefix(target);
  const int fd = io::Open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    io::Close(fd);
    return;
  }
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.size() == prefix.size() + kRandomPart && name.substr(0, prefix.size()) == prefix) {
      RemoveIfDead(dirfd(folder), entry->d_name);
    }
  }
  closedir(folder);
}

int CreateLockedTemporary(const std::string& target, std::string* name) {
  const auto slash = target.rfind('/');
  const std::string pattern = (slash == std::string::npos ? "" : target.substr(0, slash + 1)) +
                              TemporaryPrefix(target) + std::string(kRandomPart, 'X');
  // A sweep that ran between creating and locking may have taken the file for a dead one; it is
  // then gone from the folder, and a fresh one is made. That window is tiny, so a few tries do.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = pattern;
    const int fd = io::CreateUnique(candidate.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (io::Lock(fd, LOCK_EX) != 0 || io::StatOpen(fd, &info) != 0 ||
        ((info.st_mode & 07777) != 0600 && io::SetMode(fd, 0600) != 0)) {
      const int error = errno;
      io::Remove(candidate.c_str());
      io::Close(fd);
      errno = error;
      return -1;
    }
    if (info.st_nlink > 0) {
      *name = std::move(candidate);
      return fd;
    }
    io::Close(fd);
  }
  errno = EAGAIN;
  return -1;
}

}  // namespace cvplat::save_detail
