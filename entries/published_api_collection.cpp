#include "entries/published_api_collection.h"

namespace corvane {

std::u16string PublishedApiKey(std::u16string_view name, LONG major, LONG minor,
                               std::u16string_view type) {
  std::u16string key(name);
  key += u'.';
  key += DecimalText(major);
  key += u'.';
  key += DecimalText(minor);
  key += u'.';
  key += type;
  return key;
}

namespace {

// A null BSTR is a valid empty string, and SysStringLen reads the stored length instead of looking
// for a terminator.
std::u16string_view View(BSTR text) {
  return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

}  // namespace

HRESULT ZelPublishedAPICollection::get_Item(VARIANT index, LONG majorVersion, LONG minorVersion,
                                            BSTR type, IZelPublishedAPI** result) {
  return ItemAt(index, result, [&](std::u16string_view name) {
    return PublishedApiKey(name, majorVersion, minorVersion, View(type));
  });
}

HRESULT ZelPublishedAPICollection::Remove(VARIANT index, LONG majorVersion, LONG minorVersion,
                                          BSTR type) {
  return RemoveAt(index, [&](std::u16string_view name) {
    return PublishedApiKey(name, majorVersion, minorVersion, View(type));
  });
}

HRESULT ZelPublishedAPICollection::ReadAddKey(IZelPublishedAPI* element, const ZelPublishedAPI*, std::u16string* key) {
  cvplat::Bstr name;
  if (FAILED(element->get_Name(name.put())) || name.empty())
    return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Add", u"The name of the element cannot be empty.");
  cvplat::Bstr type;
  if (FAILED(element->get_Type(type.put())) || type.empty())
    return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Add",
                  u"The Type property of the ZelPublishedAPI can not be empty.");
  LONG major = 0;
  LONG minor = 0;
  element->get_MajorVersion(&major);
  element->get_MinorVersion(&minor);
  *key = PublishedApiKey(name.view(), major, minor, type.view());
  return S_OK;
}

HRESULT ZelPublishedAPICollection::CheckAdd(ZelPublishedAPI* impl, IZelPublishedAPI*,
                                            const SortedKey& key) {
  const ZelStoreCollections* store = StoreRecord();
  if ((!IsGlobal() || !store) && !impl->StoreRecord())
    return Report(E_ZELCONFIG_NOT_IN_GLOBAL, u"Add", key.text);
  if (store && impl->StoreRecord() && impl->StoreRecord() != store)
    return Report(E_ZELCONFIG_ALREADY_EXIST, u"Add", key.text);
  return S_OK;
}

void ZelPublishedAPICollection::LinkAdded(ZelPublishedAPI* impl) {
  impl->AddOwner(this);
  if (StoreRecord()) impl->SetStore(Store());
  impl->AddReferrer(this);
}

void ZelPublishedAPICollection::UnlinkRemoved(ZelPublishedAPI* impl, bool clearing) {
  impl->RemoveOwner(this);
  const bool global = IsGlobal();
  // Emptying the store's own collection drops the API's entire referrer list; in other cases only
  // this collection's entry goes.
  if (clearing && global) {
    impl->ForgetReferrers();
  } else {
    impl->RemoveReferrer(this);
  }
  if (global) impl->ClearStore();
}

}  // namespace corvane
