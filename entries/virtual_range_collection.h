// The ranges of one virtual name. Its owner link lets Remove keep a virtual name with an empty
// Name or MapTo from losing its last range; the owner clears the plain pointer when it goes.
#pragma once

#include "collections/coll_base.h"
#include "entries/virtual_range.h"

namespace corvane {

class ZelVirtualName;

class ZelVirtualRangeCollection final
    : public ZelCollBase<ZelVirtualRangeCollection, IZelVirtualRangeCollection, IZelVirtualRange,
                         ZelVirtualRange> {
  using Base = ZelCollBase<ZelVirtualRangeCollection, IZelVirtualRangeCollection, IZelVirtualRange,
                           ZelVirtualRange>;

 public:
  static constexpr CLSID kClassId = CLSID_ZelVirtualRangeCollection;
  static constexpr IID kFacetId = CLSID_ZelVirtualRangeCollection;
  using FacetsOfBases = cvplat::FacetList<XMLSerialize, ZelCollection>;

  HRESULT Remove(VARIANT varIndex) override;

  static std::span<const cvplat::DispMember> DispatchTable();

  // Set once, right after creation, by the virtual name whose ranges these are.
  HRESULT SetOwner(ZelVirtualName* owner);
  void ClearOwner() { owner_ = nullptr; }
  ZelVirtualName* Owner() const { return owner_; }

 private:
  ZelVirtualName* owner_ = nullptr;
};

}  // namespace corvane
