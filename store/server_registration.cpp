// Registration of the library's classes in the registry, as the platform's registrar writes it
// for a 64-bit in-process server: the ProgID keys, which the platform shares between its two
// registry views, are written in both; the class keys live in the native view only, where the
// 64-bit loader looks. Then the type library the file carries is registered.
#include "store/class_table.h"
#include "store/server_exports.h"

#include <corvane/interface_ids.h>
#include <platform/guid.h>
#include <platform/object.h>
#include <platform/registrar.h>
#include <platform/text.h>
#include <platform/typeinfo.h>

#include <dlfcn.h>

#include <string>

namespace corvane {
namespace {

constexpr REGSAM kBothViews[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
constexpr REGSAM kNativeView[] = {KEY_WOW64_64KEY};

// The full path of this library, as loaded.
std::string ModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 || !info.dli_fname) return {};
  char resolved[4096];
  return realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

LONG SetString(REGSAM view, const std::string& key, const char* name, const std::string& value) {
  return cvplat::SetRegistryString(HKEY_CLASSES_ROOT, view, key, name, value);
}
LONG CreateEmptyKey(REGSAM view, const std::string& key) {
  return cvplat::CreateRegistryKey(HKEY_CLASSES_ROOT, view, key);
}
LONG DeleteTree(REGSAM view, const std::string& key) {
  return cvplat::DeleteRegistryTree(HKEY_CLASSES_ROOT, view, key);
}

// The steps of one class's registration, in the registrar's order; the first failure ends it.
LONG RegisterOne(const ClassInfo& info, const std::string& module) {
  const std::string description = std::string(info.name) + " Class";
  const std::string clsid = cvplat::GuidToString(*info.clsid);
  const std::string versioned = VersionedProgId(info);
  const std::string independent = VersionIndependentProgId(info);
  const std::string classKey = "CLSID\\" + clsid;
  LONG status = ERROR_SUCCESS;
  auto step = [&](LONG result) {
    if (status == ERROR_SUCCESS) status = result;
    return status == ERROR_SUCCESS;
  };
  for (REGSAM view : kBothViews) {
    step(SetString(view, versioned, nullptr, description)) && step(SetString(view, versioned + "\\CLSID", nullptr, clsid)) &&
        step(SetString(view, independent, nullptr, description)) &&
        step(SetString(view, independent + "\\CLSID", nullptr, clsid)) &&
        step(SetString(view, independent + "\\CurVer", nullptr, versioned));
  }
  for (REGSAM view : kNativeView) {
    step(DeleteTree(view, classKey)) && step(SetString(view, classKey, nullptr, description)) &&
        step(SetString(view, classKey + "\\ProgID", nullptr, versioned)) &&
        step(SetString(view, classKey + "\\VersionIndependentProgID", nullptr, independent)) &&
        step(CreateEmptyKey(view, classKey + "\\Programmable")) &&
        step(SetString(view, classKey + "\\InprocServer32", nullptr, module)) &&
        step(SetString(view, classKey + "\\InprocServer32", "ThreadingModel", "Apartment")) &&
        step(SetString(view, classKey + "\\TypeLib", nullptr, cvplat::GuidToString(LIBID_CORVANELib)));
  }
  return status;
}

LONG UnregisterOne(const ClassInfo& info) {
  LONG status = ERROR_SUCCESS;
  for (REGSAM view : kBothViews) {
    for (const std::string& key : {VersionedProgId(info), VersionIndependentProgId(info)}) {
      if (status == ERROR_SUCCESS) status = DeleteTree(view, key);
    }
  }
  for (REGSAM view : kNativeView) {
    if (status == ERROR_SUCCESS) status = DeleteTree(view, "CLSID\\" + cvplat::GuidToString(*info.clsid));
  }
  return status;
}

// One class's writes reach the file in one rewrite. What was written before a failing write is
// still saved, as it would be one write at a time.
template <class Writes>
LONG InOneRewrite(Writes writes) {
  cvplat::RegistryBatch batch;
  const LONG status = writes();
  const LONG saved = batch.Commit();
  return status != ERROR_SUCCESS ? status : saved;
}

// The type library this file carries, registered with the folder it is in as its help folder.
HRESULT RegisterOwnTypeLibrary(const std::string& module) {
  const std::u16string path = cvplat::ToUtf16(module);
  cvplat::ComPtr<ITypeLib> library;
  const HRESULT hr = LoadTypeLib(path.c_str(), library.put());
  if (FAILED(hr)) return hr;
  const std::u16string folder = path.substr(0, path.find_last_of(u'/'));
  return RegisterTypeLib(library.get(), path.c_str(), folder.c_str());
}

HRESULT UnregisterOwnTypeLibrary() {
  const HRESULT hr = UnRegisterTypeLib(LIBID_CORVANELib, 1, 6, 0x409, SYS_WIN64);
  // Nothing registered is nothing to remove.
  return hr == TYPE_E_REGISTRYACCESS ? S_OK : hr;
}

}  // namespace
}  // namespace corvane

HRESULT DllRegisterServer() {
  return cvplat::Guarded([] {
    const std::string module = corvane::ModulePath();
    if (module.empty()) return E_FAIL;
    for (const corvane::ClassInfo& info : corvane::Classes()) {
      const LONG status = corvane::InOneRewrite([&] { return corvane::RegisterOne(info, module); });
      if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    }
    return corvane::RegisterOwnTypeLibrary(module);
  });
}

HRESULT DllUnregisterServer() {
  return cvplat::Guarded([] {
    for (const corvane::ClassInfo& info : corvane::Classes()) {
      const LONG status = corvane::InOneRewrite([&] { return corvane::UnregisterOne(info); });
      if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    }
    return corvane::UnregisterOwnTypeLibrary();
  });
}
