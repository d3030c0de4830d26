/*
 * Writes, removes and checks the registry entries of COM server classes. The small helpers at the
 * top each open a key in the requested view, do one job and close it again, and the class-level
 * functions are built from them. ProgIDs are kept in both the 64-bit and the 32-bit view, while
 * the CLSID key is handled in the 64-bit view alone. Registering and unregistering return the
 * first error met; checking reports what is missing through RegistrationGaps.
 */
#include <platform/registrar.h>

#include <algorithm>
#include <new>
#include <utility>

namespace cvplat {

LONG SetRegistryString(HKEY root, REGSAM view, const std::string& key, const char* name,
                       const std::string& value) {
  HKEY handle = nullptr;
  LONG status = RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return status;
  // The length of a REG_SZ value includes its terminator, hence the extra byte: "abc" is stored
  // with size 4.
  status = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
  RegCloseKey(handle);
  return status;
}

LONG CreateRegistryKey(HKEY root, REGSAM view, const std::string& key) {
  HKEY handle = nullptr;
  const LONG status =
      RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle, nullptr);
  if (status == ERROR_SUCCESS) RegCloseKey(handle);
  return status;
}

// RegDeleteTreeA takes no view flag, so the root is first reopened with a null subkey and the
// wanted view, and the deletion runs relative to that handle. A tree that does not exist counts as
// deleted.
LONG DeleteRegistryTree(HKEY root, REGSAM view, const std::string& key) {
  HKEY base = nullptr;
  LONG status = RegOpenKeyExA(root, nullptr, 0, KEY_ALL_ACCESS | view, &base);
  if (status != ERROR_SUCCESS) return status;
  status = RegDeleteTreeA(base, key.c_str());
  RegCloseKey(base);
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// Lets GetRegistryString keep "no memory" apart from "no such value": the former throws, other
// errors become nullopt.
LONG ThrowIfOutOfMemory(LONG status) {
  if (status == ERROR_OUTOFMEMORY) throw std::bad_alloc();
  return status;
}

std::optional<std::string> GetRegistryString(HKEY root, REGSAM view, const std::string& key,
                                             const char* name) {
  HKEY handle = nullptr;
  if (ThrowIfOutOfMemory(RegOpenKeyExA(root, key.c_str(), 0, KEY_READ | view, &handle)) != ERROR_SUCCESS)
    return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  // The first query, with no buffer, yields only type and size; the second fetches the data. The
  // type is tested again at the end because the value may change in between.
  LONG status = RegQueryValueExA(handle, name, nullptr, &type, nullptr, &size);
  std::string value;
  if (status == ERROR_SUCCESS && type == REG_SZ) {
    // The handle has no owner that would close it, so it must be closed by hand if resize throws.
    try {
      value.resize(size);
    } catch (...) {
      RegCloseKey(handle);
      throw;
    }
    status = RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    // If the value grew since the first query, the reported size can exceed the buffer; taking the
    // smaller of the two keeps resize from lengthening the string.
    value.resize(std::min<std::size_t>(size, value.size()));
  }
  RegCloseKey(handle);
  if (ThrowIfOutOfMemory(status) != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

namespace {

// CheckProgId relies on this order: index 0 is the 64-bit view and index 1 the 32-bit one.
constexpr REGSAM kBothViews[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};

std::string ClassKey(const ServerClass& entry) { return "CLSID\\" + GuidToString(entry.clsid); }

std::optional<std::string> ClassesString(REGSAM view, const std::string& key, const char* name = nullptr) {
  return GetRegistryString(HKEY_CLASSES_ROOT, view, key, name);
}

// A ProgID that names the class (and, for the version-independent one, its current version) in
// each view; the views that lack it are named.
void CheckProgId(const ServerClass& entry, const std::string& progId, bool independent,
                 RegistrationGaps& gaps) {
  const std::string clsid = GuidToString(entry.clsid);
  bool present[2] = {};
  for (int i = 0; i < 2; ++i) {
    // An absent value is an empty optional, which compares unequal to any string, so missing and
    // wrong entries are treated alike.
    present[i] = ClassesString(kBothViews[i], progId + "\\CLSID") == clsid &&
                 (!independent || ClassesString(kBothViews[i], progId + "\\CurVer") == entry.progId);
  }
  // Counts one check per ProgID, not one per view. If only the 64-bit view is right, the message
  // names the 32-bit one; if both are wrong, it names no view.
  ++gaps.checked;
  if (present[0] && present[1]) return;
  std::string what = "ProgID " + progId;
  if (present[0]) what += " in the 32-bit view";
  if (present[1]) what += " in the 64-bit view";
  gaps.missing.push_back(std::move(what));
}

}  // namespace

LONG RegisterServerClass(const ServerClass& entry, const std::string& module) {
  const std::string description = entry.name + " Class";
  const std::string clsid = GuidToString(entry.clsid);
  const std::string classKey = ClassKey(entry);
  const REGSAM native = KEY_WOW64_64KEY;
  LONG status = ERROR_SUCCESS;
  // Keeps the first failure, which later results cannot overwrite, and returns false from then on,
  // so the && chain it stands in stops there.
  auto step = [&](LONG result) {
    if (status == ERROR_SUCCESS) status = result;
    return status == ERROR_SUCCESS;
  };
  auto set = [&](REGSAM view, const std::string& key, const char* name, const std::string& value) {
    return step(SetRegistryString(HKEY_CLASSES_ROOT, view, key, name, value));
  };
  for (REGSAM view : kBothViews) {
    set(view, entry.progId, nullptr, description) && set(view, entry.progId + "\\CLSID", nullptr, clsid) &&
        set(view, entry.independentProgId, nullptr, description) &&
        set(view, entry.independentProgId + "\\CLSID", nullptr, clsid) &&
        set(view, entry.independentProgId + "\\CurVer", nullptr, entry.progId);
  }
  // The old class key is removed first so that subkeys of an earlier registration do not linger.
  // On a first registration there is nothing to delete, which DeleteRegistryTree reports as
  // success.
  step(DeleteRegistryTree(HKEY_CLASSES_ROOT, native, classKey)) && set(native, classKey, nullptr, description) &&
      set(native, classKey + "\\ProgID", nullptr, entry.progId) &&
      set(native, classKey + "\\VersionIndependentProgID", nullptr, entry.independentProgId) &&
      step(CreateRegistryKey(HKEY_CLASSES_ROOT, native, classKey + "\\Programmable")) &&
      set(native, classKey + "\\InprocServer32", nullptr, module) &&
      set(native, classKey + "\\InprocServer32", "ThreadingModel", "Apartment") &&
      set(native, classKey + "\\TypeLib", nullptr, GuidToString(entry.typeLib));
  return status;
}

// Stops deleting at the first error. Since missing keys count as deleted, it can be repeated, or
// run after a partial registration.
LONG UnregisterServerClass(const ServerClass& entry) {
  LONG status = ERROR_SUCCESS;
  for (REGSAM view : kBothViews) {
    for (const std::string& key : {entry.progId, entry.independentProgId}) {
      if (status == ERROR_SUCCESS) status = DeleteRegistryTree(HKEY_CLASSES_ROOT, view, key);
    }
  }
  if (status == ERROR_SUCCESS) status = DeleteRegistryTree(HKEY_CLASSES_ROOT, KEY_WOW64_64KEY, ClassKey(entry));
  return status;
}

// Adds three to gaps.checked: one for each ProgID and one for the class key, whose values pass or
// fail together.
void CheckServerClass(const ServerClass& entry, const std::string& module, RegistrationGaps& gaps) {
  CheckProgId(entry, entry.progId, false, gaps);
  CheckProgId(entry, entry.independentProgId, true, gaps);
  const std::string classKey = ClassKey(entry);
  const REGSAM native = KEY_WOW64_64KEY;
  const std::optional<std::string> server = ClassesString(native, classKey + "\\InprocServer32");
  ++gaps.checked;
  const bool complete = server == module && ClassesString(native, classKey + "\\ProgID") == entry.progId &&
                        ClassesString(native, classKey + "\\VersionIndependentProgID") == entry.independentProgId &&
                        ClassesString(native, classKey + "\\TypeLib") == GuidToString(entry.typeLib);
  if (complete) return;
  std::string what = "class " + entry.name + " " + GuidToString(entry.clsid);
  // Names the other library when the class is registered for a different one, so the report tells
  // that case from a class with no server entry.
  if (server && !server->empty() && *server != module) what += ", registered for " + *server;
  gaps.missing.push_back(std::move(what));
}

}  // namespace cvplat
