// The ranges of one physical name. Its owner link lets Remove keep an unnamed physical name from
// losing its last range; the link is a plain pointer that the owner clears when it goes.
#pragma once

#include "entries/owned_range_collection.h"
#include "entries/physical_range.h"

namespace corvane {

class ZelPhysicalName;

class ZelPhysicalRangeCollection final
    : public OwnedRangeCollection<ZelPhysicalRangeCollection, IZelPhysicalRangeCollection,
                                  IZelPhysicalRange, ZelPhysicalRange, ZelPhysicalName> {
  using Base = OwnedRangeCollection<ZelPhysicalRangeCollection, IZelPhysicalRangeCollection,
                                    IZelPhysicalRange, ZelPhysicalRange, ZelPhysicalName>;

 public:
  static constexpr CLSID kClassId = CLSID_ZelPhysicalRangeCollection;
  static constexpr IID kFacetId = CLSID_ZelPhysicalRangeCollection;
  static constexpr std::string_view kXmlElement = "PhysicalRanges";
  static constexpr std::u16string_view kMemberElement = u"ZelPhysicalRange";
  static constexpr CLSID kMemberClassId = CLSID_ZelPhysicalRange;
  static constexpr std::u16string_view kAlreadyOwnedDetail =
      u"This PhysicalRangeCollection is already owned by another PhysicalName object.";

  HRESULT Remove(VARIANT varIndex) override;

  static std::span<const cvplat::DispMember> DispatchTable();
};

}  // namespace corvane
