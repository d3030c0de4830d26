/*
 * Adds one refusal to the inherited Remove, based on the owner's name, and lists the collection's
 * automation members.
 */
#include "entries/physical_range_collection.h"

#include <array>

#include "entries/physical_name.h"

namespace corvane {

// With two ranges under an unnamed owner, the first removal is left to the base; once size() is 1,
// the next is refused. Without an owner the base alone decides.
HRESULT ZelPhysicalRangeCollection::Remove(VARIANT varIndex) {
  // Checked before the index is looked at: whichever range is meant, it is the last one.
  if (owner_ && size() == 1 && owner_->NameValue().empty()) {
    return Report(E_ZELCONFIG_NOT_SUPPORTED, u"Remove",
                  u"You cannot remove the last ZelPhysicalRange element if the associated "
                  u"ZelPhysicalName.Name is empty.");
  }
  return Base::Remove(varIndex);
}

std::span<const cvplat::DispMember> ZelPhysicalRangeCollection::DispatchTable() {
  using I = IZelPhysicalRangeCollection;
  // DISPID 0 makes Item the default member, and DISPID_NEWENUM is what For Each loops ask for.
  static const std::array<cvplat::DispMember, 5> table{
      CVPLAT_DISP_METHOD(I, "Add", 1, Add, "newVal"),
      CVPLAT_DISP_METHOD(I, "Remove", 2, Remove, "varIndex"),
      CVPLAT_DISP_GET(I, "Count", 3, get_Count),
      CVPLAT_DISP_GET_NAMED(I, "Item", 0, get_Item, "varIndex"),
      CVPLAT_DISP_GET(I, "_NewEnum", DISPID_NEWENUM, get__NewEnum),
  };
  return table;
}

}  // namespace corvane
