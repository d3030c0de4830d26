// Owns one installer handle and closes it exactly once.
#pragma once

#include <platform/msi.h>

namespace pelmora {

class MsiHandle {
 public:
  MsiHandle() = default;
  explicit MsiHandle(MSIHANDLE handle) : handle_(handle) {}
  ~MsiHandle() { Close(); }
  MsiHandle(const MsiHandle&) = delete;
  MsiHandle& operator=(const MsiHandle&) = delete;

  MSIHANDLE get() const { return handle_; }
  MSIHANDLE* out() {
    Close();
    return &handle_;
  }
  void Close() {
    if (handle_ != 0) MsiCloseHandle(handle_);
    handle_ = 0;
  }

 private:
  MSIHANDLE handle_ = 0;
};

}  // namespace pelmora
