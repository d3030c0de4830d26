// A file-backed registry. The file named by CORVANE_REGISTRY holds every key and value; every call
// checks whether the file changed and re-reads it when it did, and writes replace it by atomic
// rename under a lock file, so several processes can share it; the first write makes the file's
// folder (and its parents) when it does not exist yet. Keys and value names compare without
// regard to letter case. A file that is malformed, not a regular file or beyond the registry's
// limits (key names of 255 bytes, value names of 16 383 characters, 512 levels of keys) fails
// every call with ERROR_BADDB and is never overwritten.
#pragma once

#include <platform/types.h>

#include <cstddef>
#include <string>

struct RegistryKeyHandle;
using HKEY = RegistryKeyHandle*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// The registry functions have C linkage, so that C clients (<platform/platform_c.h>) call them.
extern "C" HKEY RegistryPredefinedKey(std::uintptr_t which);
#define HKEY_CLASSES_ROOT (::RegistryPredefinedKey(0x80000000u))
#define HKEY_CURRENT_USER (::RegistryPredefinedKey(0x80000001u))
#define HKEY_LOCAL_MACHINE (::RegistryPredefinedKey(0x80000002u))

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Returned for a handle whose key was deleted after it was opened.
inline constexpr LONG ERROR_KEY_DELETED = 1018;
// RegCreateKeyExA: a sub-key path that begins with a backslash.
inline constexpr LONG ERROR_BAD_PATHNAME = 161;
// RegCreateKeyExA: an access mask that asks for no right a key has.
inline constexpr LONG ERROR_BADKEY = 1010;

// Backslashes ending lpSubKey are ignored. RegOpenKeyExA leaves *phkResult as it was when it
// fails; RegCreateKeyExA sets it to null first.
extern "C" {
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, void* lpSecurityAttributes, PHKEY phkResult,
                     DWORD* lpdwDisposition);
// A REG_SZ stored without its terminator is returned with one added: the buffer needs room for
// it, while the size reported on success stays the size stored.
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, DWORD* lpReserved, DWORD* lpType,
                      BYTE* lpData, DWORD* lpcbData);
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                    const BYTE* lpData, DWORD cbData);
// Names the sub-key at index (in the order of their names, without regard to case). Past the last
// one, ERROR_NO_MORE_ITEMS; a buffer too small, ERROR_MORE_DATA with the length it needs.
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD* lpcchName, DWORD* lpReserved,
                   LPSTR lpClass, DWORD* lpcchClass, void* lpftLastWriteTime);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);
LONG RegCloseKey(HKEY hKey);
}  // extern "C"

namespace cvplat {
// The machine-wide file used when CORVANE_REGISTRY is not set.
inline constexpr const char* kDefaultRegistryFile = "/var/lib/corvane/registry.txt";

// The registry file as it is now, and why the registry refuses it when it does.
struct RegistryFileState {
  bool exists = false;          // a missing file is an empty registry, not a fault
  LONG status = ERROR_SUCCESS;  // what every registry call returns while the file is like this
  std::string reason;           // for people, when status is not ERROR_SUCCESS
  std::size_t line = 0;         // the first malformed line, counted from 1; 0 for the whole file
};
// Reads the file named by CORVANE_REGISTRY afresh. Throws std::bad_alloc.
RegistryFileState InspectRegistryFile();

// Makes the registry writes of the calling thread one rewrite of the file, all or nothing:
//
//   cvplat::RegistryBatch batch;           // takes the writer lock and reads the file once
//   ... RegCreateKeyExA / RegSetValueExA / RegDeleteTreeA ...  (seen at once by this thread)
//   LONG status = batch.Commit();          // writes the file once and releases the lock
//
// While the batch is open, other writers (threads and processes) wait and readers elsewhere see
// the file as it was. A batch destroyed without Commit drops its changes. A batch begun while
// another one is open on the same thread for the same file joins it: its Commit only reports the
// outer batch's status and the outer batch writes. When the lock cannot be taken or the file is
// malformed, status() says why and every write in the batch fails with that status. Only when
// memory ran out before the batch could start (status() ERROR_OUTOFMEMORY) do the writes go
// to the file one by one.
class RegistryBatch {
 public:
  RegistryBatch() noexcept;
  ~RegistryBatch();
  RegistryBatch(const RegistryBatch&) = delete;
  RegistryBatch& operator=(const RegistryBatch&) = delete;

  LONG status() const noexcept;
  LONG Commit() noexcept;

 private:
  struct State;
  State* state_ = nullptr;           // null after Commit, or when the batch could not start
  bool joined_ = false;              // state_ then belongs to the outer batch
  LONG outcome_ = ERROR_SUCCESS;     // what Commit returned, or why the batch could not start
};
}  // namespace cvplat
