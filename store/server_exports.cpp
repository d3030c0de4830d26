#include "store/server_exports.h"

#include "store/class_table.h"

#include <platform/com_ptr.h>
#include <platform/object.h>

#include <array>
#include <mutex>

namespace {

// One factory per class, made the first time a client asks for it. The factories themselves do
// not keep the library loaded; a client's LockServer does.
struct Factories {
  std::mutex mutex;
  std::array<cvplat::ComPtr<IClassFactory>, 28> made;
};

Factories& TheFactories() {
  static Factories factories;
  return factories;
}

}  // namespace

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  const corvane::ClassInfo* info = corvane::FindClass(rclsid);
  if (!info || !info->create) return CLASS_E_CLASSNOTAVAILABLE;
  const auto index = static_cast<std::size_t>(info - corvane::Classes().data());
  Factories& factories = TheFactories();
  std::lock_guard lock(factories.mutex);
  cvplat::ComPtr<IClassFactory>& factory = factories.made.at(index);
  if (!factory) {
    const HRESULT hr = cvplat::CreateClassFactory(info->create, IID_IClassFactory, factory.put_void(),
                                                  &cvplat::ModuleLockCount());
    if (FAILED(hr)) return hr;
  }
  return factory->QueryInterface(riid, ppv);
}

HRESULT DllCanUnloadNow() { return cvplat::ModuleLockCount().load() == 0 ? S_OK : S_FALSE; }
