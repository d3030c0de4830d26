/*
 * Keeps a store's Sessions collection in step with its DriverSessions: adding, removing or
 * clearing a driver session here also goes through driverSessions. Plain sessions, and collections
 * for which OwnStore() is null, take the base class path alone.
 */
#include "entries/session_collection.h"

#include "entries/driver_session_collection.h"

namespace corvane {
namespace {

cvplat::ComPtr<IZelDriverSession> AsDriverSession(IZelSession* element) {
  return cvplat::ComPtr<IZelSession>(element).As<IZelDriverSession>();
}

}  // namespace

ZelSessionCollection::~ZelSessionCollection() {
  for (const ElementRef& element : Elements()) element.impl->LeaveIndex();
}

HRESULT ZelSessionCollection::CheckAdd(ZelSessionBase* impl, IZelSession* element, const SortedKey& key) {
  // The base check runs first, so a session whose hardware asset or module is not the store's gets
  // that error even when its name is also taken.
  HRESULT hr = Base::CheckAdd(impl, element, key);
  if (FAILED(hr)) return hr;
  const ZelStoreCollections* store = OwnStore();
  if (store && AsDriverSession(element) && store->driverSessions->FindElement(key))
    return Report(E_ZELCONFIG_ALREADY_EXIST, u"Add");
  return S_OK;
}

HRESULT ZelSessionCollection::Place(IZelSession* element, ZelSessionBase* impl, const SortedKey& key) {
  if (const ZelStoreCollections* store = OwnStore()) {
    if (auto driver = AsDriverSession(element)) return store->driverSessions->Add(driver.get());
  }
  return Base::Place(element, impl, key);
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
  // Clearing has no status to return, so a name that DriverSessions does not hold must not leave
  // RemoveByName's error record behind.
  if (store && IsDriverSession(impl) && FAILED(store->driverSessions->RemoveByName(key)))
    DiscardErrorRecord();
}

}  // namespace corvane
