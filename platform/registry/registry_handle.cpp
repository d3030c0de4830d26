/*
 * Hands out key handles and checks them on use. NewKeyHandle records a heap object's address in a
 * process-wide table, LookupKeyHandle copies an object out only while its address is listed, and
 * CloseKeyHandle unlists it before freeing it. One mutex guards the table. The three predefined
 * keys stay outside it and are recognised by address alone.
 */
#include "registry_handle.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace cvplat::registry_detail {

namespace {

struct PredefinedKeys {
  RegistryKeyHandle classesRoot{
      {std::string(kLocalMachine), std::string(kSoftware), std::string(kClasses)},
      false,
      KEY_ALL_ACCESS};
  RegistryKeyHandle currentUser{{std::string(kCurrentUser)}, false, KEY_ALL_ACCESS};
  RegistryKeyHandle localMachine{{std::string(kLocalMachine)}, false, KEY_ALL_ACCESS};
};

// Never destroyed, so the predefined keys stay usable from other objects' destructors at exit.
PredefinedKeys& Predefined() {
  static PredefinedKeys* keys = new PredefinedKeys;
  return *keys;
}

bool IsPredefined(HKEY handle) {
  PredefinedKeys& keys = Predefined();
  return handle == &keys.classesRoot || handle == &keys.currentUser || handle == &keys.localMachine;
}

// Open handles, stored complemented: the table must not count as a reference to them, or the
// leak checker would stop reporting handles a caller forgets to close.
struct OpenHandles {
  std::mutex mutex;
  std::unordered_set<std::uintptr_t> hidden;
};

OpenHandles& Open() {
  static OpenHandles* open = new OpenHandles;
  return *open;
}

std::uintptr_t Hide(HKEY handle) {
  return ~reinterpret_cast<std::uintptr_t>(handle);
}

}  // namespace

HKEY NewKeyHandle(RegistryKeyHandle key) {
  auto handle = std::make_unique<RegistryKeyHandle>(std::move(key));
  OpenHandles& open = Open();
  const std::lock_guard<std::mutex> guard(open.mutex);
  // Inserted while the unique_ptr still owns the object, so an insert that throws frees it instead
  // of leaking it.
  open.hidden.insert(Hide(handle.get()));
  return handle.release();
}

std::optional<RegistryKeyHandle> LookupKeyHandle(HKEY handle) {
  if (handle == nullptr) return std::nullopt;
  if (IsPredefined(handle)) return *handle;
  OpenHandles& open = Open();
  const std::lock_guard<std::mutex> guard(open.mutex);
  if (open.hidden.count(Hide(handle)) == 0) return std::nullopt;
  // Copied under the lock: a close on another thread needs the same mutex to unlist the handle, so
  // it cannot free the object midway.
  return *handle;
}

LONG CloseKeyHandle(HKEY handle) {
  if (handle == nullptr) return ERROR_INVALID_HANDLE;
  if (IsPredefined(handle)) return ERROR_SUCCESS;
  OpenHandles& open = Open();
  {
    const std::lock_guard<std::mutex> guard(open.mutex);
    // The erase decides who frees: of two threads closing one handle at once, one gets 1 and
    // deletes, the other gets 0 and an error.
    if (open.hidden.erase(Hide(handle)) == 0) return ERROR_INVALID_HANDLE;
  }
  delete handle;
  return ERROR_SUCCESS;
}

}  // namespace cvplat::registry_detail

HKEY RegistryPredefinedKey(std::uintptr_t which) {
  using cvplat::registry_detail::Predefined;
  switch (which) {
    case 0x80000000u:
      return &Predefined().classesRoot;
    case 0x80000001u:
      return &Predefined().currentUser;
    case 0x80000002u:
      return &Predefined().localMachine;
    // LookupKeyHandle turns this null into nullopt, CloseKeyHandle into ERROR_INVALID_HANDLE.
    default:
      return nullptr;
  }
}
