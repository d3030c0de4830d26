// The ranges of one physical name. Its owner link lets Remove keep an unnamed physical name from
// losing its last range; the link is a plain pointer that the owner clears when it goes.
#pragma once

#include "collections/coll_base.h"
#include "entries/physical_range.h"

namespace corvane {

class ZelPhysicalName;

class ZelPhysicalRangeCollection final
    : public ZelCollBase<ZelPhysicalRangeCollection, IZelPhysicalRangeCollection, IZelPhysicalRange,
                         ZelPhysicalRange> {
  using Base = ZelCollBase<ZelPhysicalRangeCollection, IZelPhysicalRangeCollection,
                           IZelPhysicalRange, ZelPhysicalRange>;

 public:
  static constexpr CLSID kClassId = CLSID_ZelPhysicalRangeCollection;
  static constexpr IID kFacetId = CLSID_ZelPhysicalRangeCollection;
  using FacetsOfBases = cvplat::FacetList<XMLSerialize, ZelCollection>;

  HRESULT Remove(VARIANT varIndex) override;

  static std::span<const cvplat::DispMember> DispatchTable();

  // Set once, right after creation, by the physical name whose ranges these are.
  HRESULT SetOwner(ZelPhysicalName* owner);
  void ClearOwner() { owner_ = nullptr; }
  ZelPhysicalName* Owner() const { return owner_; }

 private:
  ZelPhysicalName* owner_ = nullptr;
};

}  // namespace corvane
