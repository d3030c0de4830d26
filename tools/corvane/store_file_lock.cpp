/*
 * Takes an exclusive flock on the file a path currently names and holds it through the open
 * descriptor until the object is destroyed, looping when the file was replaced during the wait.
 */
#include "tools/corvane/store_file_lock.h"

#include "tools/corvane/failure.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace corvane_cli {

StoreFileLock::StoreFileLock(const std::string& path) {
  for (;;) {
    // O_NONBLOCK keeps the open from hanging on a FIFO, which the regular-file test then refuses.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      std::string message("cannot open the store file ");
      message.append(path).append(": ").append(std::strerror(errno));
      if (errno == ENOENT) message.append(" (corvane init writes an empty master store)");
      throw CommandFailure(std::move(message));
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      close(fd);
      throw CommandFailure("the store file " + path + " is not a regular file");
    }
    int locked;
    do {
      locked = flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat named {};
    // Equal device and inode numbers prove that the path still names the locked file.
    if (locked == 0 && stat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
      fd_ = fd;
      return;
    }
    // Saved first because close may overwrite errno.
    const int error = errno;
    close(fd);
    if (locked != 0) throw CommandFailure("cannot lock the store file " + path + ": " + std::strerror(error));
    // Replaced (or removed) while we waited: lock whatever the path names now.
  }
}

StoreFileLock::~StoreFileLock() {
  if (fd_ >= 0) close(fd_);  // closing releases the lock
}

}  // namespace corvane_cli
