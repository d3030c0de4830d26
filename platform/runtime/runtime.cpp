// Class registration and creation by class identity. Classes of libraries loaded into the
// process register themselves; other classes are found through the registry
// (CLSID\{...}\InprocServer32 names the library, whose DllGetClassObject hands out factories).
#include <platform/allocation_failure.h>
#include <platform/bstr_string.h>
#include <platform/object.h>
#include <platform/registry.h>
#include <platform/runtime.h>
#include <platform/text.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace cvplat {
namespace {

struct RegisteredClass {
  std::string progId;
  std::string versionIndependentProgId;
  CreateFunction create;
};

// The mutex guards the map; code that looks up a class copies what it needs while holding it.
struct ClassTable {
  std::mutex mutex;
  std::map<GUID, RegisteredClass, GuidLess> classes;
};

ClassTable& Table() {
  static ClassTable* table = new ClassTable();  // outlives every library's static destructors
  return *table;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: std::tolower is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Returns an empty string for any failure, so callers cannot tell a missing value from an empty
// one. REG_EXPAND_SZ text comes back as stored, with its variables not expanded.
std::string ReadRegistryString(HKEY root, const std::string& path, const char* value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  DWORD type = 0;
  DWORD size = 0;
  std::string result;
  if (RegQueryValueExA(key, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    result.resize(size);
    if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(result.data()),
                         &size) != ERROR_SUCCESS) {
      result.clear();
    }
    // Cuts the text at its first NUL, dropping the terminator that the registry size counts: "abc"
    // read with size 4 ends up with length 3. After a failed read the cleared string simply stays
    // empty.
    result.resize(std::strlen(result.c_str()));
  }
  RegCloseKey(key);
  return result;
}

bool RegistryKeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The CLSID text registered for a ProgID. A version-independent ProgID without a CLSID key of its
// own names its class through CurVer, the versioned ProgID it stands for.
std::string ClassOfProgId(const std::string& progId) {
  // Existence decides, not content: a CLSID key with an empty default value ends the search, and
  // CurVer is not tried. CurVer itself is followed one step only.
  if (RegistryKeyExists(HKEY_CLASSES_ROOT, progId + "\\CLSID")) {
    return ReadRegistryString(HKEY_CLASSES_ROOT, progId + "\\CLSID", nullptr);
  }
  const std::string current = ReadRegistryString(HKEY_CLASSES_ROOT, progId + "\\CurVer", nullptr);
  if (current.empty()) return {};
  return ReadRegistryString(HKEY_CLASSES_ROOT, current + "\\CLSID", nullptr);
}

// Libraries loaded for registered classes, by path, so that each is loaded once and can be let go
// when it says it may be (CoFreeUnusedLibraries).
struct LoadedLibraries {
  std::mutex mutex;
  std::map<std::string, void*> byPath;
};

// Like the class table, this is never deleted, so it remains usable while static destructors run.
LoadedLibraries& Loaded() {
  static LoadedLibraries* loaded = new LoadedLibraries();
  return *loaded;
}

using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNow = HRESULT (*)();

// Loads the library registered for clsid and asks it for a class object. A library that is not
// there, is no library, or does not serve classes fails as the platform's loader does.
HRESULT ClassObjectFromRegistry(REFCLSID clsid, REFIID riid, void** ppv) {
  const std::string path =
      ReadRegistryString(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(clsid) + "\\InprocServer32", nullptr);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  GetClassObject entry = nullptr;
  {
    LoadedLibraries& loaded = Loaded();
    std::lock_guard lock(loaded.mutex);
    // Refers to the map's own slot, which is created as null for a new path. The dlopen result is
    // thereby stored directly, and each failure below must erase the slot, or
    // CoFreeUnusedLibraries would find an entry with no usable handle.
    void*& library = loaded.byPath[path];
    if (!library) {
      library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!library) {
        loaded.byPath.erase(path);
        // dlopen gives no error code, so the file's existence picks one: present but not loadable
        // is a bad format, absent is a missing module.
        return HRESULT_FROM_WIN32(access(path.c_str(), F_OK) == 0 ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
      }
    }
    entry = reinterpret_cast<GetClassObject>(dlsym(library, "DllGetClassObject"));
    if (!entry) {
      dlclose(library);
      loaded.byPath.erase(path);
      return CO_E_ERRORINDLL;
    }
  }
  return entry(clsid, riid, ppv);
}

}  // namespace

// Registering the same CLSID again replaces the earlier entry. Null names are stored as empty
// strings, because a std::string must not be built from a null pointer.
void RegisterClass(const ClassRegistration& registration) {
  ClassTable& table = Table();
  std::lock_guard lock(table.mutex);
  table.classes[registration.clsid] = {registration.progId ? registration.progId : "",
                                       registration.versionIndependentProgId
                                           ? registration.versionIndependentProgId
                                           : "",
                                       registration.create};
}

void UnregisterClass(REFCLSID clsid) {
  ClassTable& table = Table();
  std::lock_guard lock(table.mutex);
  table.classes.erase(clsid);
}

}  // namespace cvplat

using cvplat::Table;

namespace {

// Whether the class is in the process's class table, and its create function there (null for a
// class that is known but cannot be made).
bool RegisteredInProcess(REFCLSID rclsid, cvplat::CreateFunction* create) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  const auto it = table.classes.find(rclsid);
  if (it == table.classes.end()) return false;
  *create = it->second.create;
  return true;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD, void*, REFIID riid, void** ppv) {
  return cvplat::Guarded([&]() -> HRESULT {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    cvplat::CreateFunction create = nullptr;
    if (RegisteredInProcess(rclsid, &create)) {
      if (!create) return CLASS_E_CLASSNOTAVAILABLE;
      return cvplat::CreateClassFactory(create, riid, ppv);
    }
    return cvplat::ClassObjectFromRegistry(rclsid, riid, ppv);
  });
}

namespace {
thread_local unsigned initializations = 0;
}  // namespace

HRESULT CoInitializeEx(void*, DWORD) { return initializations++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (initializations > 0) --initializations;
}

// A class registered in the process is created through its create function at once: a class
// factory made and let go for each object would cost more than many a small object does.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (pUnkOuter && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  cvplat::CreateFunction create = nullptr;
  if (RegisteredInProcess(rclsid, &create)) return create ? create(pUnkOuter, riid, ppv) : CLASS_E_CLASSNOTAVAILABLE;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  factory->Release();
  return hr;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
  return cvplat::Guarded([&]() -> HRESULT {
    if (!lplpszProgID) return E_INVALIDARG;
    *lplpszProgID = nullptr;
    std::string progId;
    {
      auto& table = Table();
      std::lock_guard lock(table.mutex);
      auto it = table.classes.find(clsid);
      if (it != table.classes.end()) progId = it->second.progId;
    }
    // Reached with an empty string both for an unknown class and for one registered without a
    // ProgID; the registry is asked in either case.
    if (progId.empty()) {
      progId = cvplat::ReadRegistryString(HKEY_CLASSES_ROOT,
                                          "CLSID\\" + cvplat::GuidToString(clsid) + "\\ProgID", nullptr);
    }
    if (progId.empty()) return REGDB_E_CLASSNOTREG;
    std::u16string wide = cvplat::ToUtf16(progId);
    // Room for the terminator is included in both the allocation and the copy: a ProgID of 5
    // UTF-16 units takes 6 * sizeof(OLECHAR) bytes. The caller owns the buffer and frees it with
    // CoTaskMemFree.
    auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!out) return E_OUTOFMEMORY;
    std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
    *lplpszProgID = out;
    return S_OK;
  });
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
  return cvplat::Guarded([&]() -> HRESULT {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    // Every failure leaves CLSID_NULL behind, so a caller that ignores the status holds no class.
    *lpclsid = GUID_NULL;
    const std::string wanted = cvplat::ToUtf8(lpszProgID);
    {
      auto& table = Table();
      std::lock_guard lock(table.mutex);
      // The table is keyed by CLSID, so a name needs a linear search; both the versioned and the
      // version-independent ProgID match, in any ASCII letter case.
      for (const auto& [clsid, entry] : table.classes) {
        if (cvplat::EqualsIgnoreCase(entry.progId, wanted) ||
            cvplat::EqualsIgnoreCase(entry.versionIndependentProgId, wanted)) {
          *lpclsid = clsid;
          return S_OK;
        }
      }
    }
    // Only names that no in-process class carries get here. Text that is empty or does not parse
    // as a GUID ends in CO_E_CLASSSTRING, just like an unknown name.
    const std::string text = cvplat::ClassOfProgId(wanted);
    if (!text.empty() && cvplat::GuidFromString(text, lpclsid)) return S_OK;
    *lpclsid = GUID_NULL;
    return CO_E_CLASSSTRING;
  });
}

// Asks each loaded library in turn. One that does not export DllCanUnloadNow, or answers anything
// but S_OK, stays loaded. An unloaded one also leaves the map, so the next request for its path
// loads it afresh.
void CoFreeUnusedLibraries() {
  auto& loaded = cvplat::Loaded();
  std::lock_guard lock(loaded.mutex);
  for (auto it = loaded.byPath.begin(); it != loaded.byPath.end();) {
    auto canUnload = reinterpret_cast<cvplat::CanUnloadNow>(dlsym(it->second, "DllCanUnloadNow"));
    if (canUnload && canUnload() == S_OK) {
      dlclose(it->second);
      it = loaded.byPath.erase(it);
    } else {
      ++it;
    }
  }
}

// A request for zero bytes still allocates one, so a null result means failure and not an empty
// block.
void* CoTaskMemAlloc(std::size_t cb) { return cvplat::AllocationShouldFail() ? nullptr : std::malloc(cb ? cb : 1); }
void CoTaskMemFree(void* pv) { std::free(pv); }
