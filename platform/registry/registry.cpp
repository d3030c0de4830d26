// The Reg* functions over the file-backed registry. Every call checks the file (opens, value
// reads and writes alike), so a change made by another process is seen by the next call. No
// exception leaves these functions: running out of memory is ERROR_OUTOFMEMORY and changes
// nothing, because every change is made to a copy (or to a batch's working copy, by steps that
// either complete or leave it as it was).
#include <platform/registry.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "registry_handle.h"
#include "registry_storage.h"
#include "registry_tree.h"

namespace {

using cvplat::registry_detail::AppendRelativePath;
using cvplat::registry_detail::IsValidValueName;
using cvplat::registry_detail::KeyPath;
using cvplat::registry_detail::LoadRegistry;
using cvplat::registry_detail::LookupKeyHandle;
using cvplat::registry_detail::ModifyRegistry;
using cvplat::registry_detail::RegistryFileName;
using cvplat::registry_detail::RegistryKey;
using cvplat::registry_detail::RegistrySnapshot;
using cvplat::registry_detail::RegistryTree;
using cvplat::registry_detail::RegistryValue;

KeyPath Located(const RegistryKeyHandle& key) {
  return key.view32 ? cvplat::registry_detail::MapTo32BitView(key.path) : key.path;
}

// A key or value name the caller may pass as null.
std::string_view OrEmpty(LPCSTR name) {
  return name == nullptr ? std::string_view() : name;
}

// Opening and creating ignore the backslashes that end a path ("A\B\" names A\B). A path of
// backslashes only keeps them, and stays malformed.
std::string_view WithoutTrailingBackslashes(std::string_view path) {
  const std::size_t last = path.find_last_not_of('\\');
  return last == std::string_view::npos ? path : path.substr(0, last + 1);
}

// Every right a key can be asked for: its own, the standard ones, MAXIMUM_ALLOWED and the
// generic ones. A mask with none of them asks for nothing a key has.
constexpr REGSAM kAnyKeyRight = KEY_ALL_ACCESS | 0x00100000 | 0x02000000 | 0xF0000000;

// Runs the body of a Reg* function; an allocation failure anywhere in it is reported, not thrown.
template <typename Body>
LONG Guarded(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

// A key named relative to an open one: where the parent itself lives and where the key lives.
struct SubKey {
  KeyPath parent;
  RegistryKeyHandle target;
};

// The key named by `subKey` below `parent`, with the view and access asked for. The 32-bit view
// is inherited: a sub-key of a redirected key stays in the redirected branch.
LONG DescribeSubKey(HKEY parent, std::string_view subKey, REGSAM samDesired, SubKey& described) {
  const std::optional<RegistryKeyHandle> base = LookupKeyHandle(parent);
  if (!base) return ERROR_INVALID_HANDLE;
  if ((samDesired & KEY_WOW64_32KEY) != 0 && (samDesired & KEY_WOW64_64KEY) != 0) {
    return ERROR_INVALID_PARAMETER;
  }
  described.parent = Located(*base);
  RegistryKeyHandle& target = described.target;
  target = *base;
  if (!AppendRelativePath(target.path, subKey)) {
    return ERROR_INVALID_PARAMETER;
  }
  target.view32 = base->view32 || (samDesired & KEY_WOW64_32KEY) != 0;
  target.access = samDesired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  return ERROR_SUCCESS;
}

// Resolves a handle used for value access and checks that it was opened with `needed`.
LONG UsableKey(HKEY hKey, REGSAM needed, KeyPath& located) {
  const std::optional<RegistryKeyHandle> key = LookupKeyHandle(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  if ((key->access & needed) != needed) return ERROR_ACCESS_DENIED;
  located = Located(*key);
  return ERROR_SUCCESS;
}

LONG OpenKey(HKEY hKey, LPCSTR lpSubKey, REGSAM samDesired, PHKEY phkResult) {
  SubKey key;
  if (const LONG status =
          DescribeSubKey(hKey, WithoutTrailingBackslashes(OrEmpty(lpSubKey)), samDesired, key);
      status != ERROR_SUCCESS) {
    return status;
  }
  RegistrySnapshot tree;
  if (const LONG status = LoadRegistry(RegistryFileName(), tree); status != ERROR_SUCCESS) {
    return status;
  }
  // A handle whose key someone else deleted names nothing below it either.
  if (tree->Find(key.parent) == nullptr) return ERROR_KEY_DELETED;
  if (tree->Find(Located(key.target)) == nullptr) return ERROR_FILE_NOT_FOUND;
  *phkResult = cvplat::registry_detail::NewKeyHandle(std::move(key.target));
  return ERROR_SUCCESS;
}

LONG CreateKey(HKEY hKey, LPCSTR lpSubKey, REGSAM samDesired, PHKEY phkResult,
               DWORD* lpdwDisposition) {
  const std::string_view path = OrEmpty(lpSubKey);
  if (!path.empty() && path.front() == '\\') return ERROR_BAD_PATHNAME;
  SubKey key;
  if (const LONG status =
          DescribeSubKey(hKey, WithoutTrailingBackslashes(path), samDesired, key);
      status != ERROR_SUCCESS) {
    return status;
  }
  const std::string fileName = RegistryFileName();
  const KeyPath located = Located(key.target);
  RegistrySnapshot tree;
  if (const LONG status = LoadRegistry(fileName, tree); status != ERROR_SUCCESS) return status;
  bool created = false;
  // Opening an existing key needs neither the lock nor a write.
  if (tree->Find(located) == nullptr) {
    tree.reset();
    const LONG status = ModifyRegistry(fileName, [&](RegistryTree& current, bool& changed) {
      // Creating below a deleted key must not bring the deleted key back.
      if (current.Find(key.parent) == nullptr) return ERROR_KEY_DELETED;
      const auto [made, isNew] = current.Ensure(located);
      if (made == nullptr) return ERROR_INVALID_PARAMETER;
      changed = created = isNew;
      return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
  }
  HKEY handle = cvplat::registry_detail::NewKeyHandle(std::move(key.target));
  if (lpdwDisposition != nullptr) {
    *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  *phkResult = handle;
  return ERROR_SUCCESS;
}

// The key a handle names, found in a snapshot of the registry that the caller keeps while it
// reads the key.
LONG ReadableKey(HKEY hKey, REGSAM needed, RegistrySnapshot& tree, const RegistryKey*& key) {
  KeyPath located;
  if (const LONG status = UsableKey(hKey, needed, located); status != ERROR_SUCCESS) return status;
  if (const LONG status = LoadRegistry(RegistryFileName(), tree); status != ERROR_SUCCESS) return status;
  key = tree->Find(located);
  return key == nullptr ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

LONG QueryValue(HKEY hKey, LPCSTR lpValueName, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
  RegistrySnapshot tree;
  const RegistryKey* key = nullptr;
  if (const LONG status = ReadableKey(hKey, KEY_QUERY_VALUE, tree, key); status != ERROR_SUCCESS) {
    return status;
  }
  const RegistryValue* value = key->FindValue(OrEmpty(lpValueName));
  if (value == nullptr) {
    if (lpData == nullptr && lpcbData != nullptr) *lpcbData = 0;
    return ERROR_FILE_NOT_FOUND;
  }

  if (lpType != nullptr) *lpType = value->type;
  // A string stored without its terminator is handed out with one, which the buffer must have
  // room for; the size reported on success is still the size stored.
  const auto stored = static_cast<DWORD>(value->data.size());
  const bool addTerminator =
      value->type == REG_SZ && (value->data.empty() || value->data.back() != 0);
  const DWORD needed = stored + (addTerminator ? 1 : 0);
  if (lpData != nullptr) {
    if (*lpcbData < needed) {
      *lpcbData = needed;
      return ERROR_MORE_DATA;
    }
    if (stored != 0) std::memcpy(lpData, value->data.data(), stored);
    if (addTerminator) lpData[stored] = 0;
    *lpcbData = stored;
  } else if (lpcbData != nullptr) {
    *lpcbData = needed;
  }
  return ERROR_SUCCESS;
}

LONG EnumKey(HKEY hKey, DWORD index, LPSTR name, DWORD* nameLength) {
  RegistrySnapshot tree;
  const RegistryKey* key = nullptr;
  if (const LONG status = ReadableKey(hKey, KEY_ENUMERATE_SUB_KEYS, tree, key); status != ERROR_SUCCESS) {
    return status;
  }
  if (index >= key->children().size()) return ERROR_NO_MORE_ITEMS;
  const std::string& found = std::next(key->children().begin(), index)->second->name();
  // The length is in characters without the terminator, which must fit as well.
  if (found.size() >= *nameLength) {
    *nameLength = static_cast<DWORD>(found.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, found.c_str(), found.size() + 1);
  *nameLength = static_cast<DWORD>(found.size());
  return ERROR_SUCCESS;
}

LONG SetValue(HKEY hKey, LPCSTR lpValueName, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  KeyPath located;
  if (const LONG status = UsableKey(hKey, KEY_SET_VALUE, located); status != ERROR_SUCCESS) {
    return status;
  }
  const std::string_view name = OrEmpty(lpValueName);
  if (!IsValidValueName(name)) return ERROR_INVALID_PARAMETER;
  std::vector<BYTE> data(lpData, lpData + cbData);
  return ModifyRegistry(RegistryFileName(), [&](RegistryTree& tree, bool& changed) {
    RegistryKey* key = tree.Find(located);
    if (key == nullptr) return ERROR_KEY_DELETED;
    // A copy, so that a retry after a failed write still has the data.
    key->SetValue(name, dwType, data);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG DeleteValue(HKEY hKey, LPCSTR lpValueName) {
  KeyPath located;
  if (const LONG status = UsableKey(hKey, KEY_SET_VALUE, located); status != ERROR_SUCCESS) {
    return status;
  }
  const std::string_view name = OrEmpty(lpValueName);
  return ModifyRegistry(RegistryFileName(), [&](RegistryTree& tree, bool& changed) {
    RegistryKey* key = tree.Find(located);
    if (key == nullptr) return ERROR_KEY_DELETED;
    if (!key->DeleteValue(name)) return ERROR_FILE_NOT_FOUND;
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG DeleteTree(HKEY hKey, LPCSTR lpSubKey) {
  const bool wholeKey = lpSubKey == nullptr || *lpSubKey == '\0';
  SubKey key;
  if (const LONG status = DescribeSubKey(hKey, OrEmpty(lpSubKey), 0, key); status != ERROR_SUCCESS) {
    return status;
  }
  const KeyPath located = Located(key.target);
  // The keys every machine has can be emptied but not removed.
  if (!wholeKey && RegistryTree::IsBuiltIn(located)) return ERROR_ACCESS_DENIED;
  return ModifyRegistry(RegistryFileName(), [&](RegistryTree& tree, bool& changed) {
    if (tree.Find(key.parent) == nullptr) return ERROR_KEY_DELETED;
    if (tree.Find(located) == nullptr) return ERROR_FILE_NOT_FOUND;
    if (wholeKey) {
      tree.Clear(located);
    } else {
      tree.EraseTree(located);
    }
    changed = true;
    return ERROR_SUCCESS;
  });
}

}  // namespace

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                   PHKEY phkResult) {
  // On failure *phkResult keeps what the caller had in it.
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  return Guarded([&] { return OpenKey(hKey, lpSubKey, samDesired, phkResult); });
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/,
                     DWORD /*dwOptions*/, REGSAM samDesired, void* /*lpSecurityAttributes*/,
                     PHKEY phkResult, DWORD* lpdwDisposition) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  if ((samDesired & kAnyKeyRight) == 0) return ERROR_BADKEY;
  return Guarded([&] { return CreateKey(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition); });
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                      DWORD* lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  return Guarded([&] { return QueryValue(hKey, lpValueName, lpType, lpData, lpcbData); });
}

LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD* lpcchName, DWORD* lpReserved,
                   LPSTR /*lpClass*/, DWORD* lpcchClass, void* /*lpftLastWriteTime*/) {
  if (lpName == nullptr || lpcchName == nullptr || lpReserved != nullptr) return ERROR_INVALID_PARAMETER;
  if (lpcchClass != nullptr) *lpcchClass = 0;
  return Guarded([&] { return EnumKey(hKey, dwIndex, lpName, lpcchName); });
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                    const BYTE* lpData, DWORD cbData) {
  if (lpData == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
  return Guarded([&] { return SetValue(hKey, lpValueName, dwType, lpData, cbData); });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  return Guarded([&] { return DeleteValue(hKey, lpValueName); });
}

LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  return Guarded([&] { return DeleteTree(hKey, lpSubKey); });
}

LONG RegCloseKey(HKEY hKey) {
  return cvplat::registry_detail::CloseKeyHandle(hKey);
}
