// Replacing a file so that a crash, a full disk or a concurrent reader never sees it half written.
#include <errno.h>
#include <fcntl.h>
#include <platform/xml.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "file_target.h"
#include "temporary_file.h"

namespace cvplat::xml {
namespace {

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool SaveAtomically(const std::string& path, std::string_view text, std::string* reason) {
  using namespace save_detail;
  if (path.empty()) {
    *reason = "No file name was given.";
    return false;
  }
  if (path.back() == '/') {
    *reason = Failure(path, "cannot be written", EISDIR);
    return false;
  }
  // A link stays a link: the file it leads to is replaced.
  std::string target;
  Rights rights;
  if (!ResolveTarget(path, &target, reason) || !ReadRights(target, &rights, reason)) return false;

  SweepDeadTemporaries(target);
  std::string temporary;
  const int fd = CreateLockedTemporary(target, &temporary);
  if (fd < 0) {
    *reason = Failure(target, "cannot be written, as no file can be created beside it", errno);
    return false;
  }
  // Made before the rename: once the file is replaced, the save must not fail for want of memory.
  std::string folderPath;
  try {
    folderPath = FolderOf(target);
  } catch (...) {
    unlink(temporary.c_str());
    close(fd);
    throw;
  }
  const char* failed = nullptr;
  int error = 0;
  if (!WriteAll(fd, text) || !ApplyRights(fd, rights) || fsync(fd) != 0) {
    failed = "cannot be written";
    error = errno;
  } else if (rename(temporary.c_str(), target.c_str()) != 0) {
    failed = "cannot be replaced";
    error = errno;
  }
  if (failed != nullptr) unlink(temporary.c_str());
  // The lock is let go only when the temporary name is gone, so no sweep takes a live file. The
  // data reached the disk with fsync; closing cannot lose it any more.
  close(fd);
  if (failed != nullptr) {
    *reason = Failure(target, failed, error);
    return false;
  }
  // The rename itself reaches the disk only with the folder.
  const int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

}  // namespace cvplat::xml
