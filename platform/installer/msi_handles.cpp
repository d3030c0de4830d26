// Installer handles: small numbers naming objects, owned by the thread that obtained them so that
// MsiCloseAllHandles can tell a thread what it left open.
#include <platform/msi.h>

#include <cstring>
#include <thread>
#include <unordered_map>

#include "msi_objects.h"

namespace cvplat::msi_detail {
namespace {

struct Entry {
  Object object;
  std::thread::id owner;
};

struct HandleTable {
  std::unordered_map<MSIHANDLE, Entry> entries;
  MSIHANDLE last = 0;
};

HandleTable& Handles() {
  static HandleTable* table = new HandleTable;  // never destroyed: handles may outlive statics
  return *table;
}

}  // namespace

std::mutex& StateLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

MSIHANDLE NewHandle(Object object) {
  HandleTable& table = Handles();
  // Zero is the null handle; numbers are not reused until the counter wraps.
  do {
    ++table.last;
  } while (table.last == 0 || table.entries.count(table.last) != 0);
  table.entries.emplace(table.last, Entry{std::move(object), std::this_thread::get_id()});
  return table.last;
}

template <class T>
std::shared_ptr<T> Find(MSIHANDLE handle) {
  const auto found = Handles().entries.find(handle);
  if (found == Handles().entries.end()) return nullptr;
  const auto* object = std::get_if<std::shared_ptr<T>>(&found->second.object);
  return object == nullptr ? nullptr : *object;
}

template std::shared_ptr<Session> Find<Session>(MSIHANDLE);
template std::shared_ptr<Database> Find<Database>(MSIHANDLE);
template std::shared_ptr<View> Find<View>(MSIHANDLE);
template std::shared_ptr<Record> Find<Record>(MSIHANDLE);

UINT CopyOut(const std::string& text, LPSTR buffer, DWORD* count) {
  if (count == nullptr) return ERROR_INVALID_PARAMETER;
  const auto length = static_cast<DWORD>(text.size());
  if (buffer == nullptr) {
    *count = length;
    return ERROR_SUCCESS;
  }
  if (*count <= length) {
    if (*count > 0) {
      std::memcpy(buffer, text.data(), *count - 1);
      buffer[*count - 1] = '\0';
    }
    *count = length;
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  *count = length;
  return ERROR_SUCCESS;
}

}  // namespace cvplat::msi_detail

using namespace cvplat::msi_detail;

UINT MsiCloseHandle(MSIHANDLE hAny) {
  if (hAny == 0) return ERROR_SUCCESS;  // closing the null handle is allowed
  std::lock_guard<std::mutex> guard(StateLock());
  auto& entries = Handles().entries;
  const auto found = entries.find(hAny);
  if (found == entries.end()) return ERROR_INVALID_HANDLE;
  entries.erase(found);
  return ERROR_SUCCESS;
}

UINT MsiCloseAllHandles() {
  std::vector<Object> closed;  // destroyed after the lock is released
  std::lock_guard<std::mutex> guard(StateLock());
  auto& entries = Handles().entries;
  const std::thread::id self = std::this_thread::get_id();
  for (auto it = entries.begin(); it != entries.end();) {
    if (it->second.owner == self) {
      closed.push_back(std::move(it->second.object));
      it = entries.erase(it);
    } else {
      ++it;
    }
  }
  return static_cast<UINT>(closed.size());
}
