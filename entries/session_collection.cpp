#include "entries/session_collection.h"

#include "entries/driver_session_collection.h"

namespace corvane {

ZelSessionCollection::~ZelSessionCollection() {
  for (auto& [sortKey, entry] : entries()) entry.value.impl->LeaveIndex();
}

HRESULT ZelSessionCollection::Add(IZelSession* element) {
  return cvplat::Guarded([&] {
    std::u16string key;
    ZelSessionBase* impl = nullptr;
    HRESULT hr = CheckCommonAdd(element, &key, &impl);
    if (FAILED(hr)) return hr;
    if (const ZelStoreCollections* store = OwnStore()) {
      hr = impl->CheckReferencesInStore(store);
      if (FAILED(hr)) return hr;
      if (auto driver = cvplat::ComPtr<IZelSession>(element).As<IZelDriverSession>()) {
        if (store->driverSessions->FindElement(key)) return Report(E_ZELCONFIG_ALREADY_EXIST, u"Add");
        return store->driverSessions->Add(driver.get());
      }
    }
    Insert(element, impl, key);
    LinkAdded(impl);
    return S_OK;
  });
}

// A driver session leaves the store's DriverSessions collection first; if that fails, it stays
// in both.
HRESULT ZelSessionCollection::BeforeRemove(ZelSessionBase* impl, const std::u16string& key) {
  const ZelStoreCollections* store = OwnStore();
  if (!store || !IsDriverSession(impl)) return S_OK;
  return store->driverSessions->RemoveByName(key);
}

void ZelSessionCollection::ClearedEntry(ZelSessionBase* impl, const std::u16string& key) {
  const ZelStoreCollections* store = OwnStore();
  if (store && IsDriverSession(impl) && FAILED(store->driverSessions->RemoveByName(key)))
    DiscardErrorRecord();
}

}  // namespace corvane
