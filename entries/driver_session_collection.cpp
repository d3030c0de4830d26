#include "entries/driver_session_collection.h"

#include "entries/session_collection.h"

namespace corvane {

HRESULT ZelDriverSessionCollection::CheckAdd(ZelSessionBase* impl, IZelDriverSession* element,
                                             const SortedKey& key) {
  HRESULT hr = Base::CheckAdd(impl, element, key);
  if (FAILED(hr)) return hr;
  const ZelStoreCollections* store = OwnStore();
  if (store && store->sessions->FindElement(key))
    return Report(E_ZELCONFIG_ALREADY_EXIST, u"Add",
                  u"A Session with the same name was found in the Sessions collection.");
  return S_OK;
}

// Sessions takes the driver session first; if this collection then cannot take it, Sessions
// gives it up again.
HRESULT ZelDriverSessionCollection::Place(IZelDriverSession* element, ZelSessionBase* impl,
                                          const SortedKey& key) {
  const ZelStoreCollections* store = OwnStore();
  if (!store) return Base::Place(element, impl, key);
  ZelSessionCollection* sessions = store->sessions;
  const HRESULT hr = cvplat::Guarded([&] {
    sessions->InsertSession(element, impl, key);
    return S_OK;
  });
  if (FAILED(hr)) return Report(hr, u"Add", u"This Session could not be added to the Sessions collection.");
  try {
    return Base::Place(element, impl, key);
  } catch (...) {
    sessions->RemoveByName(key.text);  // found: it was inserted just above
    throw;
  }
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
