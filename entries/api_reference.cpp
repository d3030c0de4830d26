/*
 * Keeps two records in step: the published API that a reference holds and the entry for that
 * reference in the API's referrer list. Loading from XML and putref_PublishedAPI both replace the
 * held API, and each withdraws the entry from the previous one. An API read in place is held
 * without being listed, yet it gets the same RemoveReferrer call later, so that call has to accept
 * a referrer that was never added.
 */
#include "entries/api_reference.h"

#include "entries/published_api_collection.h"
#include "entries/property_access.h"
#include "persistence/attached_object.h"

namespace corvane {
namespace {

// The published API's composite key, read through its interface.
std::u16string KeyOf(IZelPublishedAPI* api) {
  cvplat::Bstr name;
  cvplat::Bstr type;
  LONG major = 0;
  LONG minor = 0;
  api->get_Name(name.put());
  api->get_MajorVersion(&major);
  api->get_MinorVersion(&minor);
  api->get_Type(type.put());
  return PublishedApiKey(name.view(), major, minor, type.view());
}

}  // namespace

ZelAPIReference::~ZelAPIReference() {
  // The destructor body runs before api_ is destroyed, so the API is still held during this call.
  if (ZelPublishedAPI* api = api_.impl()) api->RemoveReferrer(this);
}

HRESULT ZelAPIReference::WriteKindChildren(cvplat::xml::OpenElement& node, WriteContext& context) {
  return WriteChild(node, context, api_.impl());
}

// The published API is set directly, without the setter's checks; a referenced one counts this
// reference among its referrers.
HRESULT ZelAPIReference::ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) {
  *claimed = ElementIs(NodeName(node), u"ZelPublishedAPI");
  if (!*claimed) return S_OK;
  if (ZelPublishedAPI* previous = api_.impl()) previous->RemoveReferrer(this);
  // Emptied before loading, so a failed load leaves the reference with no API rather than the old
  // one.
  api_.reset();
  AttachedObject<IZelPublishedAPI, ZelPublishedAPI> api;
  const HRESULT hr = LoadAttachedObject(node, context, CLSID_ZelPublishedAPI,
                                        AttachedReport{kClassId, u"ZelPublishedAPI", E_FAIL}, &api);
  if (FAILED(hr)) return hr;
  if (api.referenced) api.impl->AddReferrer(this);
  api_.Set(std::move(api.object), api.impl);
  return S_OK;
}

HRESULT ZelAPIReference::put_Value(BSTR newVal) {
  if (!newVal) return Report(E_ZELCONFIG_INVALID_POINTER, u"put_Value");
  return Base::put_Value(newVal);
}

HRESULT ZelAPIReference::get_PublishedAPI(IZelPublishedAPI** pVal) {
  return GetReference(kClassId, api_.object(), pVal, u"get_PublishedAPI");
}

HRESULT ZelAPIReference::putref_PublishedAPI(IZelPublishedAPI* newVal) {
  return cvplat::Guarded([&] {
    constexpr std::u16string_view kOperation = u"putref_PublishedAPI";
    if (!newVal) return Report(E_ZELCONFIG_INVALID_ARGUMENT, kOperation);
    ZelPublishedAPI* impl = cvplat::FacetOf<ZelPublishedAPI>(newVal);
    if (!impl) return Report(E_ZELCONFIG_UNEXPECTED, kOperation);
    const ZelStoreCollections* apiStore = impl->StoreRecord();
    const ZelStoreCollections* ownStore = StoreRecord();
    // A reference outside any store accepts an API of any live store; one in store B refuses an
    // API of store A, as well as an API in no store.
    if (!apiStore || (ownStore && ownStore != apiStore))
      return Report(E_ZELCONFIG_NOT_IN_GLOBAL, kOperation, KeyOf(newVal));
    impl->AddReferrer(this);  // recorded once, however often it is set
    // Setting the same API again must skip the removal, or the entry just confirmed would be lost.
    // The removal comes before Set, which may release the last count on the previous API.
    if (ZelPublishedAPI* previous = api_.impl(); previous && previous != impl) previous->RemoveReferrer(this);
    api_.Set(cvplat::ComPtr<IZelPublishedAPI>(newVal), impl);
    return S_OK;
  });
}

}  // namespace corvane
