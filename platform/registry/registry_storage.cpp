#include "registry_storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <platform/file_io.h>
#include <platform/registry.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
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
  ~FileDescriptor() { reset(-1); }
  void reset(int fd) {
    if (fd_ >= 0) io::Close(fd_);
    fd_ = fd;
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

// A file larger than this is not a registry file; reading it would only exhaust memory.
constexpr off_t kMaxRegistryFileSize = off_t{256} << 20;

// What tells one version of the file from another without reading it. A write by rename gives
// a new inode; an edit in place changes the size or the times.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  explicit FileIdentity(const struct stat& info)
      : device(info.st_dev),
        inode(info.st_ino),
        size(info.st_size),
        modified(info.st_mtim),
        changed(info.st_ctim) {}
  FileIdentity() = default;

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

// File times come from a clock that advances in ticks, so an edit made in the same tick as an
// earlier one can leave the times unchanged. A file is trusted by its identity alone only once
// it was read at least this long after it was last modified.
constexpr long long kTimestampSlackNs = 100'000'000;

long long Nanoseconds(const timespec& time) {
  return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

long long Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

// The last file read or written by this process. Never destroyed, so the registry stays usable
// from other objects' destructors at exit.
struct RegistryCache {
  std::mutex mutex;
  std::string fileName;
  FileIdentity identity;
  bool trusted = false;  // identity alone proves the file is unchanged
  std::string text;
  RegistrySnapshot tree;
};

RegistryCache& Cache() {
  static RegistryCache* cache = new RegistryCache;
  return *cache;
}

// Never fails: it runs after a file was written, which must not then be reported as a failure.
// When memory runs out for the name, the cache is simply forgotten and the next read parses.
void Remember(const std::string& fileName, const FileIdentity& identity, long long readAt,
              std::string text, RegistrySnapshot tree) noexcept {
  RegistryCache& cache = Cache();
  const std::lock_guard<std::mutex> guard(cache.mutex);
  try {
    cache.fileName = fileName;
  } catch (const std::bad_alloc&) {
    cache.fileName.clear();
    cache.tree.reset();
    return;
  }
  cache.identity = identity;
  cache.trusted = Nanoseconds(identity.modified) + kTimestampSlackNs < readAt;
  cache.text = std::move(text);
  cache.tree = std::move(tree);
}

// Opens the file without blocking (a FIFO named as the registry would otherwise hang the open)
// and refuses anything but a regular file of sane size. Returns 0 or an errno: EINVAL for what
// is not a regular file, EFBIG for a file over the size limit.
int OpenRegistryFile(const std::string& fileName, FileDescriptor& fd, struct stat& info) {
  fd.reset(io::Open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  if (io::StatOpen(fd.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  if (info.st_size > kMaxRegistryFileSize) return EFBIG;
  return 0;
}

// Reads the whole file, which must still be no larger than the limit; returns 0 or an errno.
int ReadOpenFile(const FileDescriptor& fd, off_t expected, std::string& contents) {
  contents.clear();
  contents.reserve(static_cast<std::size_t>(expected));
  char buffer[65536];
  while (true) {
    const ssize_t got = io::Read(fd.get(), buffer, sizeof buffer);
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (contents.size() + static_cast<std::size_t>(got) >
        static_cast<std::size_t>(kMaxRegistryFileSize)) {
      return EFBIG;
    }
    contents.append(buffer, static_cast<std::size_t>(got));
  }
}

LONG ReadErrorFrom(int error) {
  return error == EACCES ? ERROR_ACCESS_DENIED : ERROR_BADDB;
}

// What an errno from OpenRegistryFile or ReadOpenFile means for the file, for people.
std::string ReadProblem(int error) {
  if (error == EINVAL) return "not a regular file";
  if (error == EFBIG) return "larger than 256 MiB";
  return std::string("cannot be read: ") + std::strerror(error);
}

RegistrySnapshot EmptyRegistry() {
  return std::make_shared<const RegistryTree>();
}

// The file as it is now, parsed only when it differs from what this process saw last.
LONG LoadFromFile(const std::string& fileName, RegistrySnapshot& tree) {
  FileDescriptor fd(-1);
  struct stat info {};
  if (const int error = OpenRegistryFile(fileName, fd, info); error != 0) {
    if (error == ENOENT) {
      tree = EmptyRegistry();
      return ERROR_SUCCESS;
    }
    return ReadErrorFrom(error);
  }
  const FileIdentity identity(info);
  RegistrySnapshot known;
  std::string knownText;
  {
    RegistryCache& cache = Cache();
    const std::lock_guard<std::mutex> guard(cache.mutex);
    if (cache.fileName == fileName && cache.tree) {
      if (cache.trusted && cache.identity == identity) {
        tree = cache.tree;
        return ERROR_SUCCESS;
      }
      known = cache.tree;
      knownText = cache.text;
    }
  }
  const long long readAt = Now();
  std::string text;
  if (const int error = ReadOpenFile(fd, info.st_size, text); error != 0) {
    return ReadErrorFrom(error);
  }
  if (known && text == knownText) {
    tree = known;
  } else {
    std::optional<RegistryTree> parsed = ParseRegistryText(text);
    if (!parsed) return ERROR_BADDB;
    tree = std::make_shared<const RegistryTree>(std::move(*parsed));
  }
  Remember(fileName, identity, readAt, std::move(text), tree);
  return ERROR_SUCCESS;
}

std::string DirectoryOf(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : fileName.substr(0, slash);
}

// Makes the folder and every missing parent with mode 0755 whatever the umask, as the file itself
// gets its mode: every user reads the machine's registry. Returns 0 or an errno.
int MakeFolders(const std::string& folder) {
  for (std::size_t at = 1;; ++at) {
    at = folder.find('/', at);
    const std::string prefix = folder.substr(0, at);
    struct stat info {};
    if (io::Stat(prefix.c_str(), &info) != 0) {
      if (io::MakeFolder(prefix.c_str(), 0755) == 0) {
        io::SetModeOf(prefix.c_str(), 0755);
      } else if (errno != EEXIST) {
        return errno;
      }
    }
    if (at == std::string::npos) return 0;
  }
}

// Temporary files are written only under the writer lock, so one found by the lock's holder was
// left by a writer that died before its rename.
void RemoveDeadTemporaries(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  const std::string prefix = (slash == std::string::npos ? fileName : fileName.substr(slash + 1)) + ".tmp";
  const int fd = io::Open(DirectoryOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    io::Close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    // mkostemp's six characters after the prefix, and nothing but regular files.
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
    struct stat info {};
    if (io::StatAt(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      io::RemoveAt(::dirfd(folder), entry->d_name, 0);
    }
  }
  ::closedir(folder);
}

// Writes a complete temporary file next to the registry and renames it over the registry, so the
// file is replaced whole or not at all.
LONG ReplaceFile(const std::string& fileName, std::string_view contents, FileIdentity& written) {
  RemoveDeadTemporaries(fileName);
  // Made before the file is replaced: after that, running out of memory must not fail the write.
  const std::string folder = DirectoryOf(fileName);
  std::string tempName = fileName + ".tmpXXXXXX";
  std::vector<char> pattern(tempName.begin(), tempName.end());
  pattern.push_back('\0');
  FileDescriptor fd(io::CreateUnique(pattern.data(), O_CLOEXEC));
  if (!fd.valid()) return WriteErrorFrom(errno);
  tempName = pattern.data();

  // Keep the permissions of the file being replaced; mkstemp creates it private to the owner.
  // A file that cannot be looked at keeps its secret: the write stops rather than guess its mode.
  struct stat existing {};
  mode_t mode = 0644;
  bool ok = true;
  if (io::Stat(fileName.c_str(), &existing) == 0) {
    mode = existing.st_mode & 0777;
  } else if (errno != ENOENT) {
    ok = false;
  }
  ok = ok && io::SetMode(fd.get(), mode) == 0 && io::WriteAll(fd.get(), contents) && io::Sync(fd.get()) == 0 &&
       io::Rename(tempName.c_str(), fileName.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    io::Remove(tempName.c_str());
    return WriteErrorFrom(error);
  }
  struct stat info {};
  if (io::StatOpen(fd.get(), &info) == 0) written = FileIdentity(info);
  // Make the rename itself durable. The file is replaced by now, so a failure here is not one of
  // the write.
  FileDescriptor directory(
      io::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.valid()) io::Sync(directory.get());
  return ERROR_SUCCESS;
}

// Holds an exclusive flock on "<file>.lock" for its lifetime. The lock file is never removed:
// removing it would let two writers lock different files. flock needs no write access, so a
// lock file created by another user still works. The first writer on a machine makes the folder.
class WriterLock {
 public:
  explicit WriterLock(const std::string& fileName) : fd_(Open(fileName)) {
    if (!fd_.valid() && errno == ENOENT) {
      if (const int error = MakeFolders(DirectoryOf(fileName)); error != 0) {
        status_ = WriteErrorFrom(error);
        return;
      }
      fd_.reset(Open(fileName));
    }
    if (!fd_.valid()) {
      status_ = WriteErrorFrom(errno);
      return;
    }
    if (io::Lock(fd_.get(), LOCK_EX) != 0) status_ = WriteErrorFrom(errno);
  }
  LONG status() const { return status_; }

 private:
  static int Open(const std::string& fileName) {
    return io::Open((fileName + ".lock").c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  }

  FileDescriptor fd_;
  LONG status_ = ERROR_SUCCESS;
};

}  // namespace

// The writer lock and the working copy of a batch. Writes on the thread that opened it go to the
// working copy; Commit writes it out once.
struct BatchState {
  std::string fileName;
  std::unique_lock<std::recursive_mutex> processLock;
  std::unique_ptr<WriterLock> fileLock;
  LONG status = ERROR_SUCCESS;
  std::shared_ptr<RegistryTree> working;
  bool dirty = false;
  BatchState* previous = nullptr;  // the batch this one interrupted on the same thread
};

namespace {

// flock excludes other processes; threads of this process queue here instead of each opening the
// lock file. Recursive, because a thread inside a batch may write to another registry file.
std::recursive_mutex& ProcessWriters() {
  static std::recursive_mutex* writers = new std::recursive_mutex;
  return *writers;
}

thread_local BatchState* activeBatch = nullptr;

BatchState* BatchFor(const std::string& fileName) {
  for (BatchState* batch = activeBatch; batch != nullptr; batch = batch->previous) {
    if (batch->fileName == fileName) return batch;
  }
  return nullptr;
}

// Writes `tree` as the new file and remembers it as the current contents.
LONG WriteOut(const std::string& fileName, const std::shared_ptr<const RegistryTree>& tree) {
  std::string text = FormatRegistryText(*tree);
  const long long writtenAt = Now();
  FileIdentity identity;
  if (const LONG status = ReplaceFile(fileName, text, identity); status != ERROR_SUCCESS) {
    return status;
  }
  Remember(fileName, identity, writtenAt, std::move(text), tree);
  return ERROR_SUCCESS;
}

}  // namespace

std::string RegistryFileName() {
  const char* configured = std::getenv("CORVANE_REGISTRY");
  return (configured != nullptr && *configured != '\0') ? configured : kDefaultRegistryFile;
}

LONG LoadRegistry(const std::string& fileName, RegistrySnapshot& tree) {
  if (BatchState* batch = BatchFor(fileName)) {
    if (batch->status != ERROR_SUCCESS) return batch->status;
    tree = batch->working;
    return ERROR_SUCCESS;
  }
  return LoadFromFile(fileName, tree);
}

LONG ModifyRegistry(const std::string& fileName, const RegistryChange& change) {
  if (BatchState* batch = BatchFor(fileName)) {
    if (batch->status != ERROR_SUCCESS) return batch->status;
    bool changed = false;
    const LONG status = change(*batch->working, changed);
    if (status == ERROR_SUCCESS && changed) batch->dirty = true;
    return status;
  }
  const std::lock_guard<std::recursive_mutex> guard(ProcessWriters());
  const WriterLock lock(fileName);
  if (lock.status() != ERROR_SUCCESS) return lock.status();

  RegistrySnapshot current;
  if (const LONG status = LoadFromFile(fileName, current); status != ERROR_SUCCESS) return status;
  // Readers may hold the current tree, so the change goes to a copy.
  auto working = std::make_shared<RegistryTree>(*current);
  bool changed = false;
  if (const LONG status = change(*working, changed); status != ERROR_SUCCESS || !changed) {
    return status;
  }
  return WriteOut(fileName, working);
}

}  // namespace cvplat::registry_detail

namespace cvplat {

RegistryFileState InspectRegistryFile() {
  using namespace registry_detail;
  RegistryFileState state;
  FileDescriptor fd(-1);
  struct stat info {};
  std::string text;
  int error = OpenRegistryFile(RegistryFileName(), fd, info);
  if (error == 0) error = ReadOpenFile(fd, info.st_size, text);
  if (error == ENOENT) return state;
  state.exists = true;
  if (error != 0) {
    state.status = ReadErrorFrom(error);
    state.reason = ReadProblem(error);
    return state;
  }
  RegistryTextError malformed;
  if (!ParseRegistryText(text, &malformed)) {
    state.status = ERROR_BADDB;
    state.reason = malformed.reason;
    state.line = malformed.line;
  }
  return state;
}

struct RegistryBatch::State : registry_detail::BatchState {};

RegistryBatch::RegistryBatch() noexcept {
  using namespace registry_detail;
  try {
    const std::string fileName = RegistryFileName();
    if (BatchState* outer = BatchFor(fileName)) {
      state_ = static_cast<State*>(outer);
      joined_ = true;
      return;
    }
    auto state = std::make_unique<State>();
    state->fileName = fileName;
    state->processLock = std::unique_lock<std::recursive_mutex>(ProcessWriters());
    state->fileLock = std::make_unique<WriterLock>(fileName);
    state->status = state->fileLock->status();
    if (state->status == ERROR_SUCCESS) {
      RegistrySnapshot current;
      state->status = LoadFromFile(fileName, current);
      if (state->status == ERROR_SUCCESS) state->working = std::make_shared<RegistryTree>(*current);
    }
    state->previous = activeBatch;
    state_ = state.release();
    activeBatch = state_;
  } catch (const std::bad_alloc&) {
    // Nothing was taken that outlives the unique_ptr; writes then go to the file directly.
    state_ = nullptr;
    joined_ = false;
    outcome_ = ERROR_OUTOFMEMORY;
  }
}

LONG RegistryBatch::status() const noexcept {
  return state_ == nullptr ? outcome_ : state_->status;
}

LONG RegistryBatch::Commit() noexcept {
  if (state_ == nullptr) return outcome_;
  if (joined_) return state_->status;
  LONG status = state_->status;
  if (status == ERROR_SUCCESS && state_->dirty) {
    try {
      status = registry_detail::WriteOut(state_->fileName, state_->working);
    } catch (const std::bad_alloc&) {
      status = ERROR_OUTOFMEMORY;
    }
  }
  registry_detail::activeBatch = state_->previous;
  delete state_;
  state_ = nullptr;
  outcome_ = status;
  return status;
}

RegistryBatch::~RegistryBatch() {
  if (state_ == nullptr || joined_) return;
  registry_detail::activeBatch = state_->previous;
  delete state_;
}

}  // namespace cvplat
