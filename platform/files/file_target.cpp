// Following a path's links to the file a save replaces, and carrying that file's rights over.
#include "file_target.h"

#include <errno.h>
#include <fcntl.h>
#include <platform/file_io.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace cvplat::save_detail {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

bool ReadLink(const std::string& link, off_t size, std::string* text) {
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) + 1 : 256, '\0');
  for (;;) {
    const ssize_t n = io::ReadLink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      break;
    }
    buffer.resize(buffer.size() * 2);  // the link was changed meanwhile to a longer one
  }
  if (buffer.empty()) {
    errno = ENOENT;
    return false;
  }
  *text = std::move(buffer);
  return true;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Failure(const std::string& path, const char* what, int error) {
  return "The file " + path + " " + what + ": " + strerror(error) + ".";
}

bool ResolveTarget(const std::string& path, std::string* target, std::string* reason) {
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    // Anything but a link (including no file at all) is the target. A path that cannot be
    // looked at may still be a link: the save must not put a file in its place.
    if (io::StatLink(current.c_str(), &info) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) break;
      *reason = Failure(current, "cannot be written, as it cannot be looked at", errno);
      return false;
    }
    if (!S_ISLNK(info.st_mode)) break;
    if (hops == kMaxLinks) {
      *reason = Failure(path, "cannot be written", ELOOP);
      return false;
    }
    std::string link;
    if (!ReadLink(current, info.st_size, &link)) {
      *reason = Failure(current, "cannot be written", errno);
      return false;
    }
    // A relative target is relative to the folder that holds the link.
    const auto slash = current.rfind('/');
    if (link.front() == '/' || slash == std::string::npos) {
      current = std::move(link);
    } else {
      current = current.substr(0, slash + 1) + link;
    }
  }
  *target = std::move(current);
  return true;
}

bool ReadRights(const std::string& target, Rights* rights, std::string* reason) {
  *rights = Rights{};
  struct stat info {};
  if (io::Stat(target.c_str(), &info) != 0) {
    // A new file, or one the save cannot reach (the creation tells why). Any other failure
    // would lose the rights of a file that is there.
    if (errno == ENOENT || errno == ENOTDIR) return true;
    *reason = Failure(target, "cannot be written, as its rights cannot be read", errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    *reason = Failure(target, "cannot be written", EISDIR);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *reason = "The file " + target + " is not a regular file.";
    return false;
  }
  // Replacing is refused where writing in place would be: a save must not get round the mode.
  if (io::CanWrite(target.c_str()) != 0 &&
      (errno == EACCES || errno == EROFS)) {
    *reason = "The file " + target + " is read-only.";
    return false;
  }
  rights->existing = true;
  rights->mode = info.st_mode & 07777;
  rights->owner = info.st_uid;
  rights->group = info.st_gid;
  return true;
}

bool ApplyRights(int fd, const Rights& rights) {
  struct stat now {};
  if (io::StatOpen(fd, &now) != 0) return false;
  if (rights.existing && (now.st_uid != rights.owner || now.st_gid != rights.group)) {
    // Only a privileged process may give a file away; any other keeps what it can: the group,
    // when it is one of its own.
    if (io::SetOwner(fd, rights.owner, rights.group) != 0) {
      if (errno != EPERM) return false;
      if (now.st_gid != rights.group && io::SetOwner(fd, static_cast<uid_t>(-1), rights.group) != 0 &&
          errno != EPERM) {
        return false;
      }
    }
  }
  // After the owner: changing it clears the set-user-ID and set-group-ID bits.
  return io::SetMode(fd, rights.mode) == 0;
}

}  // namespace cvplat::save_detail
