// An edit of a store file: lock, read, change, save atomically; see <corvane/store_edit.h>.
#include <corvane/store_edit.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>
#include <platform/object.h>
#include <platform/text.h>

#include <errno.h>
#include <string.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "reporting/error_reporting.h"
#include "store/config_store.h"
#include "store/file_digest.h"
#include "store/locked_store_file.h"

// Ties the calls of one edit together through a handle that holds the lock, the store in memory
// and a record of the bytes read. Opening takes the lock before reading, so the recorded digest
// and size describe the locked file; the caller then changes the store through its own interface.
// Committing compares the file with that record, saves to the same path and only then gives up the
// lock. Closing frees the handle and saves nothing, so changes not committed never reach the file.
struct CorvaneStoreEdit {
  std::string path;
  corvane::LockedStoreFile lock;
  std::uint64_t digest = 0;
  off_t size = 0;
  cvplat::ComPtr<IZelConfigStore> store;
  bool ended = false;
};

namespace corvane {
namespace {

HRESULT Refuse(HRESULT code, std::u16string_view operation, const std::string& detail) {
  return ReportError(CLSID_ZelConfigStore, code, operation, cvplat::ToUtf16(detail));
}

HRESULT NewStore(cvplat::ComPtr<IZelConfigStore>* store) {
  return CoCreateInstance(CLSID_ZelConfigStore, nullptr, CLSCTX_INPROC_SERVER, IID_IZelConfigStore,
                          store->put_void());
}

// The file an edit without a path works on: the process default when it is set, else the master.
HRESULT DefaultPath(IZelConfigStore* store, std::string* path) {
  cvplat::Bstr location;
  HRESULT hr = store->get_ProcessDefaultLocation(location.put());
  if (SUCCEEDED(hr) && location.empty()) hr = store->get_MasterLocation(location.put());
  if (SUCCEEDED(hr)) *path = location.utf8();
  return hr;
}

HRESULT LockAndRead(CorvaneStoreEdit& edit) {
  if (!edit.lock.Lock(edit.path)) {
    if (edit.lock.NotRegular())
      return Refuse(E_ZELCONFIG_DESERIALIZE_FAILED, u"Deserialize", edit.path + " is not a regular file");
    // Copied before the messages are built, since library calls made on the way may overwrite
    // errno.
    const int error = errno;
    if (error == ENOENT)
      return Refuse(E_ZELCONFIG_DESERIALIZE_FAILED, u"Deserialize", "Can not open the deserialization file: " + edit.path);
    return Refuse(E_ZELCONFIG_DESERIALIZE_FAILED, u"Deserialize",
                  "Can not lock the store file " + edit.path + ": " + strerror(error));
  }
  // The digest is of the bytes the read parsed, as it streamed them: what the edit is based on.
  ZelConfigStore* store = cvplat::FacetOf<ZelConfigStore>(edit.store.get());
  if (!store) return E_UNEXPECTED;
  StreamDigest read;
  const HRESULT hr = store->DeserializeDigesting(cvplat::Bstr::FromUtf8(edit.path).get(), &read);
  // Taken even when the read failed; that does no harm, because a failed open discards the whole
  // handle.
  edit.digest = read.Final();
  edit.size = static_cast<off_t>(read.Size());
  return hr;
}

// Whether the file is still the one that was read: not replaced and not rewritten in place by a
// writer that did not wait for the lock.
HRESULT CheckUnchanged(const CorvaneStoreEdit& edit) {
  constexpr const char* kLost = ", by a writer that did not wait for this edit; nothing was saved.";
  // The name is checked first: once another file has taken the path, the locked one could still
  // match its digest, and the save would overwrite the newcomer.
  if (!edit.lock.StillNamedBy(edit.path))
    return Refuse(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize",
                  "The store file " + edit.path + " was replaced since it was read" + kLost);
  std::uint64_t digest = 0;
  off_t size = 0;
  if (!edit.lock.Digest(&digest, &size))
    return Refuse(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize",
                  "Can not read the store file " + edit.path + ": " + strerror(errno));
  // The size is compared as well as the digest: a file read at 1200 bytes and now 1300 long is
  // refused even if the two digests collide.
  if (digest != edit.digest || size != edit.size)
    return Refuse(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize",
                  "The store file " + edit.path + " was changed since it was read" + kLost);
  return S_OK;
}

}  // namespace
}  // namespace corvane

using namespace corvane;

extern "C" {

HRESULT CorvaneEditOpen(const char* path, CorvaneStoreEdit** edit) {
  if (!edit) return ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_INVALID_POINTER, u"Deserialize");
  *edit = nullptr;
  // Stays null unless every step succeeds; on a failure the unique_ptr destroys the half-made
  // handle.
  CorvaneStoreEdit* opened = nullptr;
  const HRESULT hr = cvplat::Guarded([&] {
    auto made = std::make_unique<CorvaneStoreEdit>();
    // The store comes before the path, because the default path is asked of it.
    HRESULT result = NewStore(&made->store);
    if (FAILED(result)) return result;
    // A null path and an empty one both lead to the default location.
    made->path = path ? path : "";
    if (made->path.empty()) result = DefaultPath(made->store.get(), &made->path);
    if (SUCCEEDED(result)) result = LockAndRead(*made);
    if (SUCCEEDED(result)) opened = made.release();
    return result;
  });
  if (hr == E_OUTOFMEMORY) return Refuse(E_ZELCONFIG_DESERIALIZE_FAILED, u"Deserialize", "Memory ran out.");
  *edit = opened;
  return hr;
}

// The caller gets a reference of its own and must release it; the store therefore outlives the
// handle if that reference is still held at closing.
HRESULT CorvaneEditStore(CorvaneStoreEdit* edit, IZelConfigStore** store) {
  if (!store) return ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_INVALID_POINTER, u"Store");
  *store = nullptr;
  if (!edit) return ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_INVALID_ARGUMENT, u"Store");
  *store = edit->store.get();
  (*store)->AddRef();
  return S_OK;
}

// The pointer belongs to the handle and is valid until the edit is closed.
const char* CorvaneEditPath(const CorvaneStoreEdit* edit) { return edit ? edit->path.c_str() : nullptr; }

HRESULT CorvaneEditCommit(CorvaneStoreEdit* edit) {
  if (!edit) return ReportError(CLSID_ZelConfigStore, E_ZELCONFIG_INVALID_ARGUMENT, u"Serialize");
  // A save renames a new file over the path, so after a commit neither the lock nor the recorded
  // digest describes the file there.
  if (edit->ended)
    return Refuse(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize",
                  "The edit of " + edit->path + " was committed already; open a new edit to change the file again.");
  const HRESULT hr = cvplat::Guarded([&] {
    const HRESULT unchanged = CheckUnchanged(*edit);
    return FAILED(unchanged) ? unchanged : edit->store->Serialize(cvplat::Bstr::FromUtf8(edit->path).get());
  });
  if (hr == E_OUTOFMEMORY) return Refuse(E_ZELCONFIG_SERIALIZE_FAILED, u"Serialize", "Memory ran out.");
  // A failed commit skips this: the edit stays open with its lock, and committing can be tried
  // again.
  if (SUCCEEDED(hr)) {
    edit->ended = true;
    edit->lock.Release();
  }
  return hr;
}

void CorvaneEditClose(CorvaneStoreEdit* edit) { delete edit; }

}  // extern "C"
