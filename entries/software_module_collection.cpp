/*
 * Decides which software modules may enter a store and keeps its sessions bound to the right ones.
 * CheckAdd compares the module's published APIs with the store's; LinkAdded and BeforeRemove find
 * the affected sessions through the session collection's index. For a collection without a store,
 * these steps add nothing to the base class.
 */
#include "entries/software_module_collection.h"

#include "entries/api_reference.h"
#include "entries/data_component_collection.h"
#include "entries/published_api_collection.h"
#include "entries/session_collection.h"

namespace corvane {
namespace {

// The lookup is by key but the comparison is by address, so another object with the same key does
// not count as held.
bool HeldByStore(const ZelPublishedAPI& api, const ZelStoreCollections& store) {
  return store.publishedApis && store.publishedApis->FindElement(api.CollectionKey()) == &api;
}

std::u16string NotInStoreDetail(const ZelPublishedAPI& api) {
  return u"The referenced ZelPublishedAPI " + api.CollectionKey();
}

}  // namespace

HRESULT ZelSoftwareModuleCollection::CheckPublishedApis(const ZelSoftwareModule& module,
                                                        const ZelStoreCollections& store) const {
  for (const auto& element : module.PublishedApiCollection()->Elements()) {
    const ZelPublishedAPI& api = *element.impl;
    if (!HeldByStore(api, store)) return Report(E_ZELCONFIG_NOT_IN_GLOBAL, u"Add", NotInStoreDetail(api));
  }
  return S_OK;
}

HRESULT ZelSoftwareModuleCollection::CheckApiReferences(const ZelSoftwareModule& module,
                                                        const ZelStoreCollections& store) const {
  for (const auto& element : module.DataComponentsPart()->Elements()) {
    const ZelAPIReference* reference = cvplat::FacetOf<ZelAPIReference>(element.iface.get());
    // Data components of other kinds name no published API and are passed over.
    if (!reference) continue;
    const ZelPublishedAPI* api = cvplat::FacetOf<ZelPublishedAPI>(reference->PublishedApi());
    if (!api)
      return Report(E_ZELCONFIG_INVALID_DATA_COMPONENT, u"Add",
                    u"The ZelAPIReference " + std::u16string(reference->NameValue().view()) +
                        u" does not reference a valid ZelPublishedAPI.");
    if (!HeldByStore(*api, store)) return Report(E_ZELCONFIG_NOT_IN_GLOBAL, u"Add", NotInStoreDetail(*api));
  }
  return S_OK;
}

HRESULT ZelSoftwareModuleCollection::CheckAdd(ZelSoftwareModule* impl, IZelSoftwareModule*,
                                              const SortedKey&) {
  const ZelStoreCollections* store = OwnStore();
  if (!store) return S_OK;
  HRESULT hr = CheckPublishedApis(*impl, *store);
  if (SUCCEEDED(hr)) hr = CheckApiReferences(*impl, *store);
  return hr;
}

// Sessions of the store that name this module are bound to it; each binding stands on its own
// and its outcome is not the Add's.
void ZelSoftwareModuleCollection::LinkAdded(ZelSoftwareModule* impl) {
  Base::LinkAdded(impl);
  const ZelStoreCollections* store = OwnStore();
  if (!store || !store->sessions) return;
  // The sessions come back as a separate vector, so SetSoftwareModule may change the index while
  // the loop runs.
  for (ZelSessionBase* session : store->sessions->SessionsNamedAfter(impl->NameValue().view())) {
    if (FAILED(session->SetSoftwareModule(impl))) DiscardErrorRecord();
  }
}

// Sessions bound to the module drop it and keep its name, so a module of that name can take
// them up again.
HRESULT ZelSoftwareModuleCollection::BeforeRemove(ZelSoftwareModule* impl, const std::u16string& key) {
  const ZelStoreCollections* store = OwnStore();
  // Sessions are left alone when the key is empty or is not the module's present name.
  if (!IsGlobal() || !store->sessions || key.empty() || impl->NameValue().view() != key) return S_OK;
  for (ZelSessionBase* session : store->sessions->SessionsBoundTo(impl)) {
    session->ReleaseSoftwareModule();
    // Set after the release, so the session stays listed under this name without a module, which
    // is where LinkAdded looks when a module of that name arrives.
    session->SetSoftwareModuleName(key);
  }
  return S_OK;
}

}  // namespace corvane
