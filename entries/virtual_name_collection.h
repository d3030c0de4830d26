// The virtual names of a session. Besides the common rules it keeps a virtual name without
// ranges out unless both its Name and its MapTo are set.
#pragma once

#include "collections/coll_base.h"
#include "entries/virtual_name.h"

namespace corvane {

class ZelVirtualNameCollection final
    : public ZelCollBase<ZelVirtualNameCollection, IZelVirtualNameCollection, IZelVirtualName,
                         ZelVirtualName> {
 public:
  static constexpr CLSID kClassId = CLSID_ZelVirtualNameCollection;
  static constexpr IID kFacetId = CLSID_ZelVirtualNameCollection;
  static constexpr std::string_view kXmlElement = "VirtualNames";
  static constexpr std::u16string_view kMemberElement = u"ZelVirtualName";
  static constexpr CLSID kMemberClassId = CLSID_ZelVirtualName;
  static constexpr MemberLoadFailure kMemberLoadFailure = MemberLoadFailure::OwnStatus;
  using FacetsOfBases = cvplat::FacetList<XMLSerialize, ZelCollection>;

 protected:
  // Add's reading of Name and MapTo.
  HRESULT ReadAddKey(IZelVirtualName* element, const ZelVirtualName*, std::u16string* key) override;
};

}  // namespace corvane
