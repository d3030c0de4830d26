// The physical names of a software module, or those nested in a physical name. Besides the
// common rules it keeps names from being unnamed without ranges, from lacking an RCName and from
// being placed inside themselves, which its enclosing-name list tells.
#pragma once

#include "collections/coll_base.h"
#include "entries/enclosing_names.h"
#include "entries/physical_name.h"

namespace corvane {

class ZelPhysicalNameCollection final
    : public ZelCollBase<ZelPhysicalNameCollection, IZelPhysicalNameCollection, IZelPhysicalName,
                         ZelPhysicalName> {
  using Base = ZelCollBase<ZelPhysicalNameCollection, IZelPhysicalNameCollection, IZelPhysicalName,
                           ZelPhysicalName>;

 public:
  static constexpr CLSID kClassId = CLSID_ZelPhysicalNameCollection;
  static constexpr IID kFacetId = CLSID_ZelPhysicalNameCollection;
  static constexpr std::string_view kXmlElement = "PhysicalNames";
  static constexpr std::u16string_view kMemberElement = u"ZelPhysicalName";
  static constexpr CLSID kMemberClassId = CLSID_ZelPhysicalName;
  using FacetsOfBases = cvplat::FacetList<XMLSerialize, ZelCollection>;

  // Elements that outlive the collection leave it as removed ones do (their enclosing lists too).
  ~ZelPhysicalNameCollection() override { Clear(); }

  // The physical names whose nested collection this is, with the names enclosing them.
  const EnclosingNames& EnclosingPhysicalNames() const { return enclosing_; }
  void AddEnclosingPhysicalNames(const EnclosingNames& list) { enclosing_.AddAll(list); }

  // The physical name this collection is nested in: set by the name when it creates the
  // collection, cleared when the name goes (the collection may outlive it).
  void SetEnclosingName(const ZelPhysicalName* name) { enclosingName_ = name; }
  const ZelPhysicalName* EnclosingName() const { return enclosingName_; }

 protected:
  HRESULT ReadAddKey(IZelPhysicalName* element, const ZelPhysicalName*, std::u16string* key) override;
  HRESULT CheckAdd(ZelPhysicalName* impl, IZelPhysicalName* element, const SortedKey& key) override;
  void LinkAdded(ZelPhysicalName* impl) override;
  void UnlinkRemoved(ZelPhysicalName* impl, bool clearing) override;

 private:
  EnclosingNames enclosing_;
  const ZelPhysicalName* enclosingName_ = nullptr;
};

}  // namespace corvane
