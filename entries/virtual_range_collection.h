// The ranges of one virtual name. Its owner link lets Remove keep a virtual name with an empty
// Name or MapTo from losing its last range; the owner clears the plain pointer when it goes.
#pragma once

#include "entries/owned_range_collection.h"
#include "entries/virtual_range.h"

namespace corvane {

class ZelVirtualName;

class ZelVirtualRangeCollection final
    : public OwnedRangeCollection<ZelVirtualRangeCollection, IZelVirtualRangeCollection,
                                  IZelVirtualRange, ZelVirtualRange, ZelVirtualName> {
  using Base = OwnedRangeCollection<ZelVirtualRangeCollection, IZelVirtualRangeCollection,
                                    IZelVirtualRange, ZelVirtualRange, ZelVirtualName>;

 public:
  static constexpr CLSID kClassId = CLSID_ZelVirtualRangeCollection;
  static constexpr IID kFacetId = CLSID_ZelVirtualRangeCollection;
  static constexpr std::string_view kXmlElement = "VirtualRanges";
  static constexpr std::u16string_view kMemberElement = u"ZelVirtualRange";
  static constexpr CLSID kMemberClassId = CLSID_ZelVirtualRange;
  static constexpr MemberLoadFailure kMemberLoadFailure = MemberLoadFailure::OwnStatus;
  static constexpr std::u16string_view kAlreadyOwnedDetail =
      u"This VirtualRangeCollection is already owned by another VirtualName object.";

  HRESULT Remove(VARIANT varIndex) override;

  static std::span<const cvplat::DispMember> DispatchTable();
};

}  // namespace corvane
