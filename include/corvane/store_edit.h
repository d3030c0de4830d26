// Editing a store file without losing anybody's change.
//
// An edit locks the store file (an advisory lock every editor that uses this facility takes,
// waiting for the one before it), reads it into a new store and hands that store to the caller.
// Commit saves the store atomically in place of the file and lets the lock go; closing an edit
// that was not committed writes nothing. Commit is refused when the file was replaced or changed
// since it was read by a writer that did not take the lock, so such a change is never silently
// overwritten. Every failure returns a status and leaves an error record on the calling thread,
// as every other operation of the store does.
//
// The functions are plain C, so that any language can call them; C++ callers may use the
// corvane::StoreEdit class below.
#pragma once

#include <corvane/corvane.h>

#include <memory>
#include <string>
#include <utility>

extern "C" {

typedef struct CorvaneStoreEdit CorvaneStoreEdit;

// Opens an edit of the store file at path (UTF-8). A null or empty path names the process
// default store file (CORVANEDEFAULT) when it is set, otherwise the master store. Waits for the
// lock. On failure *edit is null.
HRESULT CorvaneEditOpen(const char* path, CorvaneStoreEdit** edit);

// The store read from the file, as a new reference.
HRESULT CorvaneEditStore(CorvaneStoreEdit* edit, IZelConfigStore** store);

// The file the edit works on (UTF-8), valid while the edit is open; null for a null edit.
const char* CorvaneEditPath(const CorvaneStoreEdit* edit);

// Saves the store in place of the file, atomically, and lets the lock go. A commit that fails
// leaves the file as it was and the edit open (it may be closed, or committed again).
HRESULT CorvaneEditCommit(CorvaneStoreEdit* edit);

// Ends the edit: lets the lock go and frees it. An edit not committed writes nothing.
void CorvaneEditClose(CorvaneStoreEdit* edit);

}  // extern "C"

namespace corvane {

// An edit that ends with its scope: committed only when Commit is called and succeeds.
class StoreEdit {
 public:
  // Opens the edit; check status() (the record of a failure is on the thread).
  explicit StoreEdit(const std::string& path = std::string()) : status_(CorvaneEditOpen(path.c_str(), &edit_)) {}
  ~StoreEdit() { CorvaneEditClose(edit_); }
  StoreEdit(StoreEdit&& other) noexcept : edit_(std::exchange(other.edit_, nullptr)), status_(other.status_) {}
  StoreEdit& operator=(StoreEdit&& other) noexcept {
    if (this != &other) {
      CorvaneEditClose(edit_);
      edit_ = std::exchange(other.edit_, nullptr);
      status_ = other.status_;
    }
    return *this;
  }
  StoreEdit(const StoreEdit&) = delete;
  StoreEdit& operator=(const StoreEdit&) = delete;

  HRESULT status() const { return status_; }
  explicit operator bool() const { return edit_ != nullptr; }
  // The store to change, as a new reference (null when the edit did not open).
  HRESULT Store(IZelConfigStore** store) const { return CorvaneEditStore(edit_, store); }
  const char* path() const { return CorvaneEditPath(edit_); }
  HRESULT Commit() { return CorvaneEditCommit(edit_); }

 private:
  CorvaneStoreEdit* edit_ = nullptr;
  HRESULT status_;
};

}  // namespace corvane
