// The Reg* functions over the file-backed registry. Every call re-reads the file (opens, value
// reads and writes alike), so a change made by another process is seen by the next call.
#include <platform/registry.h>

#include <cstring>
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
using cvplat::registry_detail::KeyPath;
using cvplat::registry_detail::LoadRegistry;
using cvplat::registry_detail::LookupKeyHandle;
using cvplat::registry_detail::ModifyRegistry;
using cvplat::registry_detail::RegistryFileName;
using cvplat::registry_detail::RegistryKey;
using cvplat::registry_detail::RegistryTree;
using cvplat::registry_detail::RegistryValue;

// Handles keep the path as the caller named it, and the mapping is applied only on use. Sub-key
// paths are thus appended to the unmapped path and redirected once, as a whole.
KeyPath Located(const RegistryKeyHandle& key) {
  return key.view32 ? cvplat::registry_detail::MapTo32BitView(key.path) : key.path;
}

std::string_view ValueName(LPCSTR name) {
  // Building a string_view from a null pointer is undefined, so null becomes the empty name, which
  // is the key's default value.
  return name == nullptr ? std::string_view() : name;
}

// The key named by `subKey` below `parent`, with the view and access asked for. The 32-bit view
// is inherited: a sub-key of a redirected key stays in the redirected branch.
LONG DescribeSubKey(HKEY parent, LPCSTR subKey, REGSAM samDesired, RegistryKeyHandle& target) {
  const std::optional<RegistryKeyHandle> base = LookupKeyHandle(parent);
  if (!base) return ERROR_INVALID_HANDLE;
  // The two view flags contradict each other, so asking for both is refused.
  if ((samDesired & KEY_WOW64_32KEY) != 0 && (samDesired & KEY_WOW64_64KEY) != 0) {
    return ERROR_INVALID_PARAMETER;
  }
  // Starting from a copy of the parent gives the path to extend. The copied access is replaced
  // below, so rights come from samDesired and are not inherited.
  target = *base;
  if (subKey != nullptr && !AppendRelativePath(target.path, subKey)) {
    return ERROR_INVALID_PARAMETER;
  }
  // A parent in the 32-bit view wins even over KEY_WOW64_64KEY: the result is still view32.
  target.view32 = base->view32 || (samDesired & KEY_WOW64_32KEY) != 0;
  // The view flags are removed so that access holds rights alone, which UsableKey later compares.
  target.access = samDesired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  return ERROR_SUCCESS;
}

// Resolves a handle used for value access and checks that it was opened with `needed`.
LONG UsableKey(HKEY hKey, REGSAM needed, KeyPath& located) {
  const std::optional<RegistryKeyHandle> key = LookupKeyHandle(hKey);
  if (!key) return ERROR_INVALID_HANDLE;
  // Every bit of needed must be present; sharing some of them is not enough.
  if ((key->access & needed) != needed) return ERROR_ACCESS_DENIED;
  located = Located(*key);
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                   PHKEY phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  RegistryKeyHandle target;
  if (const LONG status = DescribeSubKey(hKey, lpSubKey, samDesired, target);
      status != ERROR_SUCCESS) {
    return status;
  }
  RegistryTree tree;
  if (const LONG status = LoadRegistry(RegistryFileName(), tree); status != ERROR_SUCCESS) {
    return status;
  }
  // The handle is made only once the key is known to exist, so a failed open leaves none behind.
  // It stores the path and not a pointer into tree, which is gone when this function returns.
  if (tree.Find(Located(target)) == nullptr) return ERROR_FILE_NOT_FOUND;
  *phkResult = cvplat::registry_detail::NewKeyHandle(std::move(target));
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/,
                     DWORD /*dwOptions*/, REGSAM samDesired, void* /*lpSecurityAttributes*/,
                     PHKEY phkResult, DWORD* lpdwDisposition) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  RegistryKeyHandle target;
  if (const LONG status = DescribeSubKey(hKey, lpSubKey, samDesired, target);
      status != ERROR_SUCCESS) {
    return status;
  }
  const std::string fileName = RegistryFileName();
  // Computed before target is moved into the new handle at the end.
  const KeyPath located = Located(target);
  RegistryTree tree;
  if (const LONG status = LoadRegistry(fileName, tree); status != ERROR_SUCCESS) return status;
  bool created = false;
  // Opening an existing key needs neither the lock nor a write.
  if (tree.Find(located) == nullptr) {
    const LONG status = ModifyRegistry(fileName, [&](RegistryTree& current, bool& changed) {
      // Ensure works on the tree handed in by ModifyRegistry, not on the one loaded above. If the
      // key has appeared in between, made is false, nothing is marked as changed and the caller is
      // told REG_OPENED_EXISTING_KEY.
      const auto [key, made] = current.Ensure(located);
      if (key == nullptr) return ERROR_INVALID_PARAMETER;
      changed = created = made;
      return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) return status;
  }
  if (lpdwDisposition != nullptr) {
    *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  }
  *phkResult = cvplat::registry_detail::NewKeyHandle(std::move(target));
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                      DWORD* lpcbData) {
  // A null lpData is a valid question for type and size, but a buffer without its size cannot be
  // filled.
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  KeyPath located;
  if (const LONG status = UsableKey(hKey, KEY_QUERY_VALUE, located); status != ERROR_SUCCESS) {
    return status;
  }
  RegistryTree tree;
  if (const LONG status = LoadRegistry(RegistryFileName(), tree); status != ERROR_SUCCESS) {
    return status;
  }
  // key and value point into the local tree, so it has to live until the data has been copied out.
  RegistryKey* key = tree.Find(located);
  // The handle is valid but its key is no longer in the file, so it was deleted after opening. A
  // missing value gets ERROR_FILE_NOT_FOUND instead.
  if (key == nullptr) return ERROR_KEY_DELETED;
  const RegistryValue* value = key->FindValue(ValueName(lpValueName));
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;

  // Set before the size test, so the caller learns the type even when the answer is
  // ERROR_MORE_DATA.
  if (lpType != nullptr) *lpType = value->type;
  const auto needed = static_cast<DWORD>(value->data.size());
  if (lpData != nullptr) {
    // With 4 bytes stored and *lpcbData at 3, nothing is copied, *lpcbData becomes 4 and the
    // caller can retry with a larger buffer.
    if (*lpcbData < needed) {
      *lpcbData = needed;
      return ERROR_MORE_DATA;
    }
    // An empty value is skipped because data() of an empty vector may be null, which memcpy does
    // not allow.
    if (needed != 0) std::memcpy(lpData, value->data.data(), needed);
  }
  if (lpcbData != nullptr) *lpcbData = needed;
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                    const BYTE* lpData, DWORD cbData) {
  if (lpData == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
  KeyPath located;
  if (const LONG status = UsableKey(hKey, KEY_SET_VALUE, located); status != ERROR_SUCCESS) {
    return status;
  }
  // The bytes are taken exactly as given. No terminator is added for REG_SZ, so the caller has to
  // count it in cbData, as SetRegistryString does.
  std::vector<BYTE> data(lpData, lpData + cbData);
  const std::string_view name = ValueName(lpValueName);
  return ModifyRegistry(RegistryFileName(), [&](RegistryTree& tree, bool& changed) {
    // The key is looked up inside the callback because the change must go into the tree that
    // ModifyRegistry supplies.
    RegistryKey* key = tree.Find(located);
    if (key == nullptr) return ERROR_KEY_DELETED;
    key->SetValue(name, dwType, std::move(data));
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  KeyPath located;
  if (const LONG status = UsableKey(hKey, KEY_SET_VALUE, located); status != ERROR_SUCCESS) {
    return status;
  }
  const std::string_view name = ValueName(lpValueName);
  return ModifyRegistry(RegistryFileName(), [&](RegistryTree& tree, bool& changed) {
    RegistryKey* key = tree.Find(located);
    if (key == nullptr) return ERROR_KEY_DELETED;
    // An absent value returns before changed is set, so the failed delete marks nothing as
    // modified.
    if (!key->DeleteValue(name)) return ERROR_FILE_NOT_FOUND;
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  // Without a sub-key name the handle's own key is emptied but kept; with one, the named key goes
  // together with everything below it.
  const bool wholeKey = lpSubKey == nullptr || *lpSubKey == '\0';
  RegistryKeyHandle target;
  // No view flag is passed, so the view comes from hKey alone; DeleteRegistryTree opens the root
  // in the wanted view for this reason.
  if (const LONG status = DescribeSubKey(hKey, lpSubKey, 0, target); status != ERROR_SUCCESS) {
    return status;
  }
  const KeyPath located = Located(target);
  // The keys every machine has can be emptied but not removed.
  if (!wholeKey && RegistryTree::IsBuiltIn(located)) return ERROR_ACCESS_DENIED;
  return ModifyRegistry(RegistryFileName(), [&](RegistryTree& tree, bool& changed) {
    // If hKey's own key is gone the handle is stale, hence ERROR_KEY_DELETED. A named sub-key that
    // does not exist gives ERROR_FILE_NOT_FOUND, which DeleteRegistryTree treats as success.
    if (tree.Find(located) == nullptr) return wholeKey ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
    if (wholeKey) {
      tree.Clear(located);
    } else {
      tree.EraseTree(located);
    }
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegCloseKey(HKEY hKey) {
  return cvplat::registry_detail::CloseKeyHandle(hKey);
}
