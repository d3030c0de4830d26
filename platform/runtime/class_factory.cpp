// The class factory handed out for every registered class.
#include <platform/object.h>

namespace cvplat {
namespace {

class ClassFactory final : public ComObject<ClassFactory, IClassFactory> {
 public:
  static constexpr IID kFacetId = {0x5E2B7F10, 0x8C3A, 0x4D61, {0xB2, 0x44, 0x91, 0x0C, 0x7E, 0x25, 0xA3, 0x0F}};

  // Must run before the factory is handed out: until then create_ is null and CreateInstance
  // answers CLASS_E_CLASSNOTAVAILABLE.
  void Bind(CreateFunction create, std::atomic<long>* serverLocks) {
    create_ = create;
    serverLocks_ = serverLocks;
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Under COM's aggregation rule the outer object must receive the inner object's own IUnknown,
    // so any other interface is refused.
    if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    if (!create_) return CLASS_E_CLASSNOTAVAILABLE;
    return create_(outer, riid, ppv);
  }
  HRESULT LockServer(BOOL lock) override {
    // Locks go to the counter given to Bind. Without one, a lock counts as one more live object in
    // the process-wide count, and unlocking takes it off again.
    if (serverLocks_) {
      if (lock) {
        ++*serverLocks_;
      } else {
        --*serverLocks_;
      }
    } else if (lock) {
      ObjectCreated();
    } else {
      ObjectDestroyed();
    }
    return S_OK;
  }

 private:
  CreateFunction create_ = nullptr;
  std::atomic<long>* serverLocks_ = nullptr;
};

}  // namespace

HRESULT CreateClassFactory(CreateFunction create, REFIID riid, void** ppv, std::atomic<long>* serverLocks) {
  ComPtr<ClassFactory> factory;
  HRESULT hr = CreateObject(&factory);
  if (FAILED(hr)) return hr;
  factory->Bind(create, serverLocks);
  // The local ComPtr gives up its reference on return, so the factory lives on only through the
  // one QueryInterface adds; if that fails, the factory is destroyed.
  return factory->QueryInterface(riid, ppv);
}

}  // namespace cvplat
