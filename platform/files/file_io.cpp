/*
 * Thin wrappers over POSIX file calls that keep the system's results and errno. Nearly all pass
 * through Retried, which first asks the shared fault predicate whether to fail the call, then
 * repeats it while it ends in EINTR. Each wrapper names a Call category, so a predicate can fail,
 * say, every kind of stat alike. Close goes straight to the system.
 */
#include <errno.h>
#include <fcntl.h>
#include <platform/file_io.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>

namespace cvplat::io {
namespace {

// Null means no faults. The relaxed load orders nothing else, so data a predicate reads needs its
// own synchronisation.
std::atomic<FaultPredicate> predicate{nullptr};

// Runs a call until no signal interrupts it; a fault the test seam asks for counts as the call's
// own result.
template <class Result, class Action>
Result Retried(Call call, Action action) {
  for (;;) {
    const FaultPredicate fault = predicate.load(std::memory_order_relaxed);
    Result result;
    // A nonzero answer becomes errno and the system call is not made. An injected EINTR is retried
    // like a real one, asking the predicate again, so it must not return EINTR forever.
    if (const int error = fault != nullptr ? fault(call) : 0; error != 0) {
      errno = error;
      result = static_cast<Result>(-1);
    } else {
      result = action();
    }
    if (result == static_cast<Result>(-1) && errno == EINTR) continue;
    return result;
  }
}

}  // namespace

void SetFaultPredicate(FaultPredicate value) { predicate.store(value); }

int Open(const char* path, int flags, mode_t mode) {
  return Retried<int>(Call::kOpen, [&] { return ::open(path, flags, mode); });
}

int OpenAt(int folder, const char* name, int flags, mode_t mode) {
  return Retried<int>(Call::kOpen, [&] { return ::openat(folder, name, flags, mode); });
}

int CreateUnique(char* pattern, int flags) {
  return Retried<int>(Call::kOpen, [&] { return ::mkostemp(pattern, flags); });
}

// Not retried: Linux frees the descriptor even on EINTR, and a second close could hit one another
// thread has just opened.
void Close(int fd) { ::close(fd); }

ssize_t Read(int fd, void* buffer, std::size_t size) {
  return Retried<ssize_t>(Call::kRead, [&] { return ::read(fd, buffer, size); });
}

ssize_t ReadAt(int fd, void* buffer, std::size_t size, off_t offset) {
  return Retried<ssize_t>(Call::kRead, [&] { return ::pread(fd, buffer, size, offset); });
}

// The text gets no terminator and is cut silently, so a result equal to size may be incomplete.
ssize_t ReadLink(const char* path, char* buffer, std::size_t size) {
  return Retried<ssize_t>(Call::kRead, [&] { return ::readlink(path, buffer, size); });
}

ssize_t Write(int fd, const void* data, std::size_t size) {
  return Retried<ssize_t>(Call::kWrite, [&] { return ::write(fd, data, size); });
}

// Continues after short writes: if 4 of 10 bytes are taken, the next call gets the other 6. On
// failure, earlier bytes stay written.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = Write(fd, data.data(), data.size());
    if (written < 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

int Sync(int fd) {
  return Retried<int>(Call::kSync, [&] { return ::fsync(fd); });
}

int Stat(const char* path, struct stat* info) {
  return Retried<int>(Call::kStat, [&] { return ::stat(path, info); });
}

int StatLink(const char* path, struct stat* info) {
  return Retried<int>(Call::kStat, [&] { return ::lstat(path, info); });
}

int StatOpen(int fd, struct stat* info) {
  return Retried<int>(Call::kStat, [&] { return ::fstat(fd, info); });
}

int StatAt(int folder, const char* name, struct stat* info, int flags) {
  return Retried<int>(Call::kStat, [&] { return ::fstatat(folder, name, info, flags); });
}

// AT_EACCESS checks the effective user and group, which a real open would use, not the real ones.
int CanWrite(const char* path) {
  return Retried<int>(Call::kStat, [&] { return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS); });
}

int Rename(const char* from, const char* to) {
  return Retried<int>(Call::kRename, [&] { return ::rename(from, to); });
}

int MakeFolder(const char* path, mode_t mode) {
  return Retried<int>(Call::kMakeFolder, [&] { return ::mkdir(path, mode); });
}

int Remove(const char* path) {
  return Retried<int>(Call::kRemove, [&] { return ::unlink(path); });
}

int RemoveAt(int folder, const char* name, int flags) {
  return Retried<int>(Call::kRemove, [&] { return ::unlinkat(folder, name, flags); });
}

int SetMode(int fd, mode_t mode) {
  return Retried<int>(Call::kSetRights, [&] { return ::fchmod(fd, mode); });
}

int SetModeOf(const char* path, mode_t mode) {
  return Retried<int>(Call::kSetRights, [&] { return ::chmod(path, mode); });
}

int SetOwner(int fd, uid_t owner, gid_t group) {
  return Retried<int>(Call::kSetRights, [&] { return ::fchown(fd, owner, group); });
}

// The lock belongs to the open file description, so SaveAtomically keeps its descriptor open until
// the temporary name is gone.
int Lock(int fd, int operation) {
  return Retried<int>(Call::kLock, [&] { return ::flock(fd, operation); });
}

}  // namespace cvplat::io
