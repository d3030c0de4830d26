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

std::u16string_view View(BSTR text) {
  return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

}  // namespace

HRESULT ZelPublishedAPICollection::get_Item(VARIANT index, LONG majorVersion, LONG minorVersion,
                                            BSTR type, IZelPublishedAPI** result) {
  return cvplat::Guarded([&] {
    if (!result) return Report(E_ZELCONFIG_INVALID_POINTER, u"get_Item");
    *result = nullptr;
    const IndexArgument arg = ReadIndex(index);
    Entry* entry = nullptr;
    if (arg.key) {
      const std::u16string key = PublishedApiKey(*arg.key, majorVersion, minorVersion, View(type));
      entry = entries().Find(key);
      if (!entry) return Report(E_ZELCONFIG_NOT_EXIST, u"get_Item", key);
    } else {
      entry = PositionEntry(arg);
      if (!entry) return Report(E_ZELCONFIG_NOT_EXIST, u"get_Item");
    }
    entry->value.iface.CopyTo(result);
    return S_OK;
  });
}

HRESULT ZelPublishedAPICollection::Remove(VARIANT index, LONG majorVersion, LONG minorVersion,
                                          BSTR type) {
  return cvplat::Guarded([&] {
    const IndexArgument arg = ReadIndex(index);
    // A key names the API in every failure; a position reports as in every collection.
    std::u16string key;
    Entries::iterator it;
    if (arg.key) {
      key = PublishedApiKey(*arg.key, majorVersion, minorVersion, View(type));
      it = entries().Locate(key);
      if (it == entries().end()) return Report(E_ZELCONFIG_NOT_EXIST, u"Remove", key);
    } else {
      if (!PositionEntry(arg)) return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Remove");
      it = entries().LocateAt(static_cast<std::size_t>(arg.position - 1));
    }
    HRESULT hr = CheckReferrers(it->second.value.impl, key);
    if (FAILED(hr)) return hr;
    UnlinkRemoved(it->second.value.impl, /*clearing=*/false);
    ElementRef released = entries().Take(it);
    return S_OK;
  });
}

HRESULT ZelPublishedAPICollection::Add(IZelPublishedAPI* element) {
  return cvplat::Guarded([&] {
    if (!element) return Report(E_ZELCONFIG_INVALID_POINTER, u"Add");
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
    const std::u16string key = PublishedApiKey(name.view(), major, minor, type.view());
    if (entries().Contains(key)) return Report(E_ZELCONFIG_ALREADY_EXIST, u"Add", key);
    ZelPublishedAPI* impl = cvplat::FacetOf<ZelPublishedAPI>(element);
    if (!impl) return Report(E_ZELCONFIG_UNEXPECTED, u"Add");
    ZelStoreCollections* store = StoreRecord();
    if ((!IsGlobal() || !store) && !impl->StoreRecord())
      return Report(E_ZELCONFIG_NOT_IN_GLOBAL, u"Add", key);
    if (store && impl->StoreRecord() && impl->StoreRecord() != store)
      return Report(E_ZELCONFIG_ALREADY_EXIST, u"Add", key);
    impl->ReserveOwner();  // linking must not fail once the element is stored
    impl->ReserveReferrer();
    Insert(element, impl, key);
    impl->AddOwner(this);
    if (store) impl->SetStore(Store());
    impl->AddReferrer(this);
    return S_OK;
  });
}

void ZelPublishedAPICollection::UnlinkRemoved(ZelPublishedAPI* impl, bool clearing) {
  impl->RemoveOwner(this);
  const bool global = IsGlobal();
  if (clearing && global) {
    impl->ForgetReferrers();
  } else {
    impl->RemoveReferrer(this);
  }
  if (global) impl->ClearStore();
}

}  // namespace corvane
