#include "entries/physical_name_collection.h"

#include <platform/collection_access.h>

#include "entries/nesting_depth.h"

namespace corvane {
namespace {

constexpr std::u16string_view kEmptyNameDetail =
    u"The name of the ZelPhysicalName cannot be empty when the ZelPhysicalRangeCollection is "
    u"empty.";

// An unreadable range collection counts as one without ranges.
LONG RangeCount(IZelPhysicalName* element) {
  cvplat::ComPtr<IZelPhysicalRangeCollection> ranges;
  if (FAILED(element->get_PhysicalRanges(ranges.put()))) return 0;
  return cvplat::CountOrZero(ranges.get());
}

// Physical names in physical names, for the nesting limit.
struct PhysicalNameTree {
  using Collection = ZelPhysicalNameCollection;
  using Element = ZelPhysicalName;
  static const Element* Enclosing(const Collection* collection) { return collection->EnclosingName(); }
  static const Collection* Nested(const Element* element) { return element->NestedNames(); }
};

}  // namespace

HRESULT ZelPhysicalNameCollection::ReadAddKey(IZelPhysicalName* element, const ZelPhysicalName*, std::u16string* key) {
  cvplat::Bstr name;
  if (FAILED(element->get_Name(name.put())) || name.is_null())
    return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Add");
  if (name.empty() && RangeCount(element) == 0)
    return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Add", kEmptyNameDetail);
  cvplat::Bstr rcName;
  if (FAILED(element->get_RCName(rcName.put())) || rcName.empty())
    return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Add",
                  u"The RCName property of a PhysicalName can not be empty.");
  *key = std::u16string(name.view());
  return S_OK;
}

HRESULT ZelPhysicalNameCollection::CheckAdd(ZelPhysicalName* impl, IZelPhysicalName*,
                                            const SortedKey& key) {
  // The element would end up inside itself.
  if (enclosing_.Contains(impl) || Nesting<PhysicalNameTree>::Encloses(impl, this))
    return Report(E_ZELCONFIG_ALREADY_EXIST, u"Add", key.text);
  if (const std::u16string tooDeep = Nesting<PhysicalNameTree>::CheckPlacement(this, impl, u"physical names");
      !tooDeep.empty())
    return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Add", tooDeep);
  // Linking must not fail once the element is stored.
  impl->ReserveEnclosingPhysicalNames(enclosing_.size());
  return S_OK;
}

void ZelPhysicalNameCollection::LinkAdded(ZelPhysicalName* impl) {
  Base::LinkAdded(impl);
  // Uses the room CheckAdd reserved for enclosing_.size() entries.
  impl->AppendEnclosingPhysicalNames(&enclosing_);
}

void ZelPhysicalNameCollection::UnlinkRemoved(ZelPhysicalName* impl, bool clearing) {
  Base::UnlinkRemoved(impl, clearing);
  // Null stands where LinkAdded passed the list, as these names no longer enclose the element.
  impl->AppendEnclosingPhysicalNames(nullptr);
}

}  // namespace corvane
