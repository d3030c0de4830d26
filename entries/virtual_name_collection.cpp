#include "entries/virtual_name_collection.h"

#include <platform/collection_access.h>

namespace corvane {
namespace {

// An unreadable range collection counts as one without ranges.
LONG RangeCount(IZelVirtualName* element) {
  cvplat::ComPtr<IZelVirtualRangeCollection> ranges;
  if (FAILED(element->get_VirtualRanges(ranges.put()))) return 0;
  return cvplat::CountOrZero(ranges.get());
}

}  // namespace

HRESULT ZelVirtualNameCollection::ReadAddKey(IZelVirtualName* element, const ZelVirtualName*, std::u16string* key) {
  cvplat::Bstr name;
  if (FAILED(element->get_Name(name.put())) || name.is_null())
    return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Add");
  // An unreadable MapTo counts as an absent one.
  cvplat::Bstr mapTo;
  if (FAILED(element->get_MapTo(mapTo.put()))) mapTo.reset();
  if ((name.empty() || mapTo.empty()) && RangeCount(element) == 0)
    return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Add",
                  u"The name of the element cannot be empty.");
  *key = std::u16string(name.view());
  return S_OK;
}

}  // namespace corvane
