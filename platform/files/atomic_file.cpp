// Replacing a file so that a crash, a full disk or a concurrent reader never sees it half written.
#include <errno.h>
#include <fcntl.h>
#include <platform/file_io.h>
#include <platform/xml.h>

#include <string>

#include "file_target.h"
#include "temporary_file.h"

namespace cvplat::xml {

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
    io::Remove(temporary.c_str());
    io::Close(fd);
    throw;
  }
  // Each step says what failed, so that a full disk is told from a file system that refused a
  // flush or a rename.
  const char* failed = nullptr;
  if (!io::WriteAll(fd, text)) {
    failed = "cannot be written";
  } else if (!ApplyRights(fd, rights)) {
    failed = "cannot be written, as the new file cannot be given the old one's rights";
  } else if (io::Sync(fd) != 0) {
    failed = "cannot be written, as its new contents cannot be flushed to the disk";
  } else if (io::Rename(temporary.c_str(), target.c_str()) != 0) {
    failed = "cannot be replaced";
  }
  const int error = errno;
  if (failed != nullptr) io::Remove(temporary.c_str());
  // The lock is let go only when the temporary name is gone, so no sweep takes a live file. The
  // data reached the disk with fsync; closing cannot lose it any more.
  io::Close(fd);
  if (failed != nullptr) {
    *reason = Failure(target, failed, error);
    return false;
  }
  // The rename itself reaches the disk only with the folder. The file is replaced by now, so a
  // failure here cannot make the save one that did not happen; it is not reported.
  const int folder = io::Open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    io::Sync(folder);
    io::Close(folder);
  }
  return true;
}

}  // namespace cvplat::xml
