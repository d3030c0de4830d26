// Replacing a file so that a crash, a full disk or a concurrent reader never sees it half written.
#include <errno.h>
#include <fcntl.h>
#include <platform/file_io.h>
#include <platform/xml.h>
#include <platform/xml_writer.h>

#include <string>
#include <utility>

#include "file_target.h"
#include "temporary_file.h"

namespace cvplat::xml {
namespace {

// The temporary file as a sink: the first failing write is kept with its errno, and nothing is
// written after it.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  bool Write(std::string_view bytes) override {
    if (error_ == 0 && !io::WriteAll(fd_, bytes)) error_ = errno != 0 ? errno : EIO;
    return error_ == 0;
  }
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

}  // namespace

bool SaveAtomically(const std::string& path, std::string_view text, std::string* reason) {
  const SaveContents contents{[text](ByteSink& out, std::string*) { return out.Write(text); }, nullptr};
  return SaveAtomically(path, contents, reason);
}

bool SaveAtomically(const std::string& path, const SaveContents& contents, std::string* reason) {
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
  std::string folderPath;
  FileSink sink(fd);
  bool complete = false;
  std::string refusal;
  try {
    // Made before the rename: once the file is replaced, the save must not fail for want of memory.
    folderPath = FolderOf(target);
    complete = contents.write(sink, &refusal) && sink.error() == 0 &&
               (!contents.check || contents.check(temporary, &refusal));
  } catch (...) {
    io::Remove(temporary.c_str());
    io::Close(fd);
    throw;
  }
  // Each step says what failed, so that a full disk is told from a file system that refused a
  // flush or a rename.
  const char* failed = nullptr;
  if (sink.error() != 0) {
    errno = sink.error();
    failed = "cannot be written";
  } else if (!complete) {
    // Refused by the contents: their reason is the save's.
  } else if (!ApplyRights(fd, rights)) {
    failed = "cannot be written, as the new file cannot be given the old one's rights";
  } else if (io::Sync(fd) != 0) {
    failed = "cannot be written, as its new contents cannot be flushed to the disk";
  } else if (io::Rename(temporary.c_str(), target.c_str()) != 0) {
    failed = "cannot be replaced";
  }
  const int error = errno;
  const bool replaced = complete && failed == nullptr;
  if (!replaced) io::Remove(temporary.c_str());
  if (replaced && contents.replaced) contents.replaced(fd);
  // The lock is let go only when the temporary name is gone, so no sweep takes a live file. The
  // data reached the disk with fsync; closing cannot lose it any more.
  io::Close(fd);
  if (failed != nullptr) {
    *reason = Failure(target, failed, error);
    return false;
  }
  if (!complete) {
    *reason = std::move(refusal);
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
