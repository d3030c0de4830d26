// Replacing a file so that a crash, a full disk or a concurrent reader never sees it half written.
#include <platform/xml.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace cvplat::xml {
namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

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

std::string Failure(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + strerror(error);
}

}  // namespace

bool SaveAtomically(const std::string& path, std::string_view text, std::string* reason) {
  if (path.empty()) {
    *reason = "no file name was given";
    return false;
  }
  const std::string folder = FolderOf(path);
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *reason = Failure("cannot create a file beside", path, errno);
    return false;
  }
  // mkstemp makes the file private; the new file keeps the mode of the one it replaces, and a
  // first file is readable by all, as store files are meant to be read by every client.
  struct stat existing {};
  fchmod(fd, stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644);
  int error = 0;
  if (!WriteAll(fd, text) || fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    *reason = Failure("cannot write", path, error);
    return false;
  }
  // The rename itself reaches the disk only with the folder.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace cvplat::xml
