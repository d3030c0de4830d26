#include "registry_storage.h"

#include <fcntl.h>
#include <platform/registry.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "registry_file.h"

namespace cvplat::registry_detail {

namespace {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

LONG WriteErrorFrom(int error) {
  return (error == EACCES || error == EPERM || error == EROFS) ? ERROR_ACCESS_DENIED
                                                               : ERROR_CANTWRITE;
}

// Reads the whole file; returns 0 or the errno of the failure.
int ReadWholeFile(const std::string& fileName, std::string& contents) {
  FileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  contents.clear();
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    contents.append(buffer, static_cast<std::size_t>(got));
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string DirectoryOf(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : fileName.substr(0, slash);
}

// Writes a complete temporary file next to the registry and renames it over the registry, so the
// file is replaced whole or not at all.
LONG ReplaceFile(const std::string& fileName, std::string_view contents) {
  std::string tempName = fileName + ".tmpXXXXXX";
  std::vector<char> pattern(tempName.begin(), tempName.end());
  pattern.push_back('\0');
  FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd.valid()) return WriteErrorFrom(errno);
  tempName = pattern.data();

  // Keep the permissions of the file being replaced; mkstemp creates it private to the owner.
  struct stat existing {};
  const mode_t mode = ::stat(fileName.c_str(), &existing) == 0 ? (existing.st_mode & 0777) : 0644;
  bool ok = ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), contents) && ::fsync(fd.get()) == 0;
  int error = errno;
  if (ok && ::rename(tempName.c_str(), fileName.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(tempName.c_str());
    return WriteErrorFrom(error);
  }
  // Make the rename itself durable.
  FileDescriptor directory(
      ::open(DirectoryOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.valid()) ::fsync(directory.get());
  return ERROR_SUCCESS;
}

// Holds an exclusive flock on "<file>.lock" for its lifetime. The lock file is never removed:
// removing it would let two writers lock different files. flock needs no write access, so a
// lock file created by another user still works.
class WriterLock {
 public:
  explicit WriterLock(const std::string& fileName)
      : fd_(::open((fileName + ".lock").c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                   0644)) {
    if (!fd_.valid()) {
      status_ = WriteErrorFrom(errno);
      return;
    }
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) {
        status_ = ERROR_CANTWRITE;
        return;
      }
    }
  }
  LONG status() const { return status_; }

 private:
  FileDescriptor fd_;
  LONG status_ = ERROR_SUCCESS;
};

}  // namespace

std::string RegistryFileName() {
  const char* configured = std::getenv("CORVANE_REGISTRY");
  return (configured != nullptr && *configured != '\0') ? configured : kDefaultRegistryFile;
}

LONG LoadRegistry(const std::string& fileName, RegistryTree& tree) {
  std::string contents;
  if (const int error = ReadWholeFile(fileName, contents); error != 0) {
    if (error == ENOENT) {
      tree = RegistryTree();
      return ERROR_SUCCESS;
    }
    return error == EACCES ? ERROR_ACCESS_DENIED : ERROR_BADDB;
  }
  std::optional<RegistryTree> parsed = ParseRegistryText(contents);
  if (!parsed) return ERROR_BADDB;
  tree = std::move(*parsed);
  return ERROR_SUCCESS;
}

LONG ModifyRegistry(const std::string& fileName, const RegistryChange& change) {
  // flock excludes other processes; threads of this process queue here instead of each opening
  // the lock file.
  static std::mutex writers;
  const std::lock_guard<std::mutex> guard(writers);
  const WriterLock lock(fileName);
  if (lock.status() != ERROR_SUCCESS) return lock.status();

  RegistryTree tree;
  if (const LONG status = LoadRegistry(fileName, tree); status != ERROR_SUCCESS) return status;
  bool changed = false;
  if (const LONG status = change(tree, changed); status != ERROR_SUCCESS || !changed) {
    return status;
  }
  return ReplaceFile(fileName, FormatRegistryText(tree));
}

}  // namespace cvplat::registry_detail
