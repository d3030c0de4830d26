#include "entries/driver_session_collection.h"

#include "entries/session_collection.h"

namespace corvane {

HRESULT ZelDriverSessionCollection::Add(IZelDriverSession* element) {
  return cvplat::Guarded([&] {
    std::u16string key;
    ZelSessionBase* impl = nullptr;
    HRESULT hr = CheckCommonAdd(element, &key, &impl);
    if (FAILED(hr)) return hr;
    ZelSessionCollection* sessions = nullptr;
    if (const ZelStoreCollections* store = OwnStore()) {
      hr = impl->CheckReferencesInStore(store);
      if (FAILED(hr)) return hr;
      sessions = store->sessions;
      if (sessions->FindElement(key))
        return Report(E_ZELCONFIG_ALREADY_EXIST, u"Add",
                      u"A Session with the same name was found in the Sessions collection.");
      hr = cvplat::Guarded([&] {
        sessions->InsertSession(element, impl);
        return S_OK;
      });
      if (FAILED(hr))
        return Report(hr, u"Add", u"This Session could not be added to the Sessions collection.");
    }
    try {
      Insert(element, impl, key);
    } catch (...) {
      if (sessions) sessions->RemoveByName(key);  // found: it was inserted just above
      throw;
    }
    LinkAdded(impl);
    return S_OK;
  });
}

// The driver session leaves the store's Sessions collection first; if that fails, it stays in
// both.
HRESULT ZelDriverSessionCollection::BeforeRemove(ZelSessionBase*, const std::u16string& key) {
  const ZelStoreCollections* store = OwnStore();
  if (!store) return S_OK;
  const HRESULT hr = store->sessions->RemoveByName(key);
  return FAILED(hr) ? Report(hr, u"Remove") : S_OK;
}

void ZelDriverSessionCollection::ClearedEntry(ZelSessionBase*, const std::u16string& key) {
  const ZelStoreCollections* store = OwnStore();
  if (store && FAILED(store->sessions->RemoveByName(key))) DiscardErrorRecord();
}

}  // namespace corvane
