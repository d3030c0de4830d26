// The data components of a hardware asset, software module, session or driver session, or the
// members of a structure. Besides the common rules it ties its components to the kind of its
// owner, keeps structures from being empty or placed inside themselves, and hands its
// enclosing-structure list to every component added to it.
#pragma once

#include "collections/coll_base.h"
#include "collections/component_base.h"
#include "entries/data_component_base.h"
#include "entries/enclosing_structures.h"

namespace corvane {

class ZelDataComponentCollection final
    : public ZelCollBase<ZelDataComponentCollection, IZelDataComponentCollection, IZelDataComponent,
                         ZelDataComponentBase>,
      public ZelCSComponentBase {
  using Base = ZelCollBase<ZelDataComponentCollection, IZelDataComponentCollection,
                           IZelDataComponent, ZelDataComponentBase>;

 public:
  static constexpr CLSID kClassId = CLSID_ZelDataComponentCollection;
  static constexpr IID kFacetId = kClassId;
  static constexpr std::string_view kXmlElement = "DataComponents";
  using FacetsOfBases = cvplat::FacetList<ZelCSComponentBase, ZelCollection, XMLSerialize>;

  // Components that outlive the collection leave it as removed ones do.
  ~ZelDataComponentCollection() override { Clear(); }

  // --- used inside the library ---------------------------------------------------------------

  // The store of this collection and of every component it holds directly (none included).
  void SetStore(const StoreLink& store);
  void SetOwnerKind(LONG kind) { ownerKind_ = kind; }
  LONG OwnerKind() const { return ownerKind_; }

  // The structures whose nested collection this is, innermost first.
  const EnclosingStructures& EnclosingStructureList() const { return enclosing_; }
  // Adds the live entries of list not listed yet, keeping their order.
  void AddEnclosingStructures(const EnclosingStructures& list) { enclosing_.Merge(list); }

  // The structure this collection is nested in: set by the structure when it creates the
  // collection, cleared when the structure goes (the collection may outlive it).
  void SetStructure(const ZelDataComponentBase* structure) { structure_ = structure; }
  const ZelDataComponentBase* Structure() const { return structure_; }

 protected:
  HRESULT CheckAdd(ZelDataComponentBase* impl, IZelDataComponent* element, const SortedKey& key) override;
  void LinkAdded(ZelDataComponentBase* impl) override;
  HRESULT BeforeRemove(ZelDataComponentBase* impl, const std::u16string& key) override;
  void UnlinkRemoved(ZelDataComponentBase* impl, bool clearing) override;
  void OnItemRead(ZelDataComponentBase* impl) override { impl->SetStore(Store()); }
  // Each of the six kinds by its element name.
  std::optional<MemberClass> ClaimMember(std::string_view element) const override;

 private:
  HRESULT CheckKindRules(ZelDataComponentBase* impl, IZelDataComponent* element) const;
  HRESULT CheckOwnerRules(const ZelDataComponentBase* impl, bool isApiReference) const;

  EnclosingStructures enclosing_;
  const ZelDataComponentBase* structure_ = nullptr;
  LONG ownerKind_ = kNoOwner;
};

}  // namespace corvane
