// A file built under a temporary name beside the file it is to replace, by this process or by a
// library that writes files by name, and renamed over it only once it is complete: a concurrent
// reader sees the old file or the new one, never half of one. The temporary carries the target's
// temporary-file pattern (".NAME.tmp-XXXXXX") and a lock while it is built, so that the sweep of
// dead writers' leftovers, which runs first, never takes it.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <string>

namespace cvplat {

class BuiltFile {
 public:
  // Creates the temporary beside target (mode 0600); ok() says whether that could be done.
  explicit BuiltFile(std::string target);
  // Removes the temporary unless it was committed.
  ~BuiltFile();
  BuiltFile(const BuiltFile&) = delete;
  BuiltFile& operator=(const BuiltFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& temporaryPath() const { return temporary_; }
  // The file system's clock when the temporary was made (its status-change time): anything that
  // changes a file of the same folder later is stamped no earlier than this.
  const timespec& madeAt() const { return madeAt_; }

  // Gives the temporary mode, flushes it to the disk and renames it over the target. False with
  // errno when a step fails; the temporary is then removed.
  bool Commit(mode_t mode);

 private:
  void Discard();

  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  timespec madeAt_{};
};

}  // namespace cvplat
