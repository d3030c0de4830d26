// Registration of the library's classes and of the type library the file carries, in one
// registry batch: the registry file is rewritten once, so whatever stops a registration (a
// failure, a kill) leaves the registry as it was or fully registered, never in between.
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

// The full path of this library, as loaded.
std::string ModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 || !info.dli_fname) return {};
  char resolved[4096];
  return realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

cvplat::ServerClass ServerClassOf(const ClassInfo& info) {
  return {info.name, *info.clsid, VersionedProgId(info), VersionIndependentProgId(info), LIBID_CORVANELib};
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

// Runs the writes in one batch and writes the file only when all of them succeeded. Inside a
// caller's batch the writes join it, and whether they reach the file is the caller's to decide.
template <class Writes>
HRESULT AllOrNothing(Writes writes) {
  cvplat::RegistryBatch batch;
  if (batch.status() != ERROR_SUCCESS) return HRESULT_FROM_WIN32(batch.status());
  const HRESULT hr = writes();
  if (FAILED(hr)) return hr;
  return HRESULT_FROM_WIN32(batch.Commit());
}

}  // namespace
}  // namespace corvane

HRESULT DllRegisterServer() {
  return cvplat::Guarded([] {
    const std::string module = corvane::ModulePath();
    if (module.empty()) return E_FAIL;
    return corvane::AllOrNothing([&] {
      for (const corvane::ClassInfo& info : corvane::Classes()) {
        const LONG status = cvplat::RegisterServerClass(corvane::ServerClassOf(info), module);
        if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
      }
      return corvane::RegisterOwnTypeLibrary(module);
    });
  });
}

HRESULT DllUnregisterServer() {
  return cvplat::Guarded([] {
    return corvane::AllOrNothing([] {
      for (const corvane::ClassInfo& info : corvane::Classes()) {
        const LONG status = cvplat::UnregisterServerClass(corvane::ServerClassOf(info));
        if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
      }
      return corvane::UnregisterOwnTypeLibrary();
    });
  });
}
