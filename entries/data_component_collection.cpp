#include "entries/data_component_collection.h"

#include <platform/collection_access.h>

#include "entries/api_reference.h"
#include "entries/nesting_depth.h"
#include "entries/structure.h"
#include "entries/usage_words.h"

namespace corvane {
namespace {

constexpr std::u16string_view kEmptyStructure =
    u"An ZelStructure has to contain at least one ZelDataComponent.";
constexpr std::u16string_view kLastMember =
    u"Cannot remove the ZelDataComponent.  An ZelStructure has to contain at least one "
    u"ZelDataComponent.";
constexpr std::u16string_view kNoPublishedApi =
    u"The ZelAPIReference does not reference a valid ZelPublishedAPI.";
constexpr std::u16string_view kApiReferenceUnused =
    u"The UsedInSession property can not be \"None\" for ZelAPIReference";
constexpr std::u16string_view kHardwareAssetUsage =
    u"Invalid UsedInSession value for this DataComponent.  UsedInSession must be 'None' when the "
    u"Data Component's parent is a Hardware Asset.";
constexpr std::u16string_view kHardwareAssetModuleKey =
    u"Invalid SoftwareModuleKey value for this DataComponent.  SoftwareModuleKey must be an empty "
    u"string when the Data Component's parent is a Hardware Asset.";

// The member count of a structure, read through its DataComponents (with that getter's effects);
// an unreadable collection counts as empty.
LONG MemberCount(IZelDataComponent* element) {
  cvplat::ComPtr<IZelDataComponentCollection> members;
  const auto structure = cvplat::ComPtr<IZelDataComponent>(element).As<IZelStructure>();
  if (!structure || FAILED(structure->get_DataComponents(members.put()))) return 0;
  return cvplat::CountOrZero(members.get());
}

// Whether an API reference points to a published API that belongs to a store.
bool ReferencesStoredApi(IZelDataComponent* element) {
  cvplat::ComPtr<IZelPublishedAPI> api;
  const auto reference = cvplat::ComPtr<IZelDataComponent>(element).As<IZelAPIReference>();
  if (!reference || FAILED(reference->get_PublishedAPI(api.put())) || !api) return false;
  const ZelPublishedAPI* impl = cvplat::FacetOf<ZelPublishedAPI>(api.get());
  return impl && impl->StoreRecord();
}

// Structures in structures, for the nesting limit.
struct DataComponentTree {
  using Collection = ZelDataComponentCollection;
  using Element = ZelDataComponentBase;
  static const Element* Enclosing(const Collection* collection) { return collection->Structure(); }
  static const Collection* Nested(const Element* element) {
    const auto* structure = dynamic_cast<const ZelStructure*>(element);
    return structure ? structure->NestedCollection() : nullptr;
  }
};

}  // namespace

std::optional<MemberClass> ZelDataComponentCollection::ClaimMember(std::string_view element) const {
  static constexpr MemberClass kKinds[] = {
      {&CLSID_ZelStructure, u"ZelStructure"}, {&CLSID_ZelBoolean, u"ZelBoolean"},
      {&CLSID_ZelReal, u"ZelReal"},           {&CLSID_ZelInteger, u"ZelInteger"},
      {&CLSID_ZelString, u"ZelString"},       {&CLSID_ZelAPIReference, u"ZelAPIReference"},
  };
  for (const MemberClass& kind : kKinds) {
    if (ElementIs(element, kind.typeName)) return kind;
  }
  return std::nullopt;
}

void ZelDataComponentCollection::SetStore(const StoreLink& store) {
  ZelCSComponentBase::SetStore(store);
  for (const ElementRef& element : Elements()) element.impl->SetStore(store);
}

HRESULT ZelDataComponentCollection::CheckAdd(ZelDataComponentBase* impl, IZelDataComponent* element,
                                             const SortedKey& key) {
  // The enclosing lists cannot decide alone whether the component encloses this collection: they
  // are copies taken when a component is added and when a structure's DataComponents is read, so
  // they never learn of structures wrapped around a tree afterwards (a tree built from the inside
  // out, as the reader builds it), and Remove empties a structure's list, its own entry included.
  // The walk up follows links that are exact at every moment instead.
  if (enclosing_.Contains(impl) || Nesting<DataComponentTree>::Encloses(impl, this))
    return Report(E_ZELCONFIG_ALREADY_EXIST, u"Add", key.text);
  if (cvplat::FacetOf<ZelStructure>(element) && MemberCount(element) < 1)
    return Report(E_ZELCONFIG_INVALID_DATA_COMPONENT, u"Add", kEmptyStructure);
  if (const std::u16string tooDeep = Nesting<DataComponentTree>::CheckPlacement(this, impl, u"data components");
      !tooDeep.empty())
    return Report(E_ZELCONFIG_INVALID_DATA_COMPONENT, u"Add", tooDeep);
  const bool isApiReference = cvplat::FacetOf<ZelAPIReference>(element) != nullptr;
  if (isApiReference && !ReferencesStoredApi(element))
    return Report(E_ZELCONFIG_INVALID_DATA_COMPONENT, u"Add", kNoPublishedApi);
  if (ownerKind_ != kNoOwner) {
    const HRESULT hr = CheckOwnerRules(impl, isApiReference);
    if (FAILED(hr)) return hr;
  }
  // Linking must not fail once the component is stored.
  impl->ReserveEnclosingStructures(enclosing_.size());
  return S_OK;
}

// What the owner's kind asks of a component; a hardware asset takes neither session settings
// nor module keys, and so no API reference at all.
HRESULT ZelDataComponentCollection::CheckOwnerRules(const ZelDataComponentBase* impl,
                                                    bool isApiReference) const {
  const std::u16string_view usage = impl->UsedInSessionValue().view();
  const bool unused = IsWord(usage, kUsageNone);
  if (isApiReference && unused)
    return Report(E_ZELCONFIG_INVALID_DATA_COMPONENT, u"Add", kApiReferenceUnused);
  if (ownerKind_ != kHardwareAssetOwner) return S_OK;
  if (!unused) return Report(E_ZELCONFIG_INVALID_DATA_COMPONENT, u"Add", kHardwareAssetUsage);
  if (!impl->SoftwareModuleKeyValue().empty())
    return Report(E_ZELCONFIG_INVALID_DATA_COMPONENT, u"Add", kHardwareAssetModuleKey);
  return S_OK;
}

void ZelDataComponentCollection::LinkAdded(ZelDataComponentBase* impl) {
  Base::LinkAdded(impl);
  impl->AppendEnclosingStructures(&enclosing_);
  impl->SetOwnerKind(ownerKind_);
}

// A structure's members never run out: its nested collection keeps its last one.
HRESULT ZelDataComponentCollection::BeforeRemove(ZelDataComponentBase*, const std::u16string&) {
  const bool nested = structure_ != nullptr || !enclosing_.empty();
  if (nested && size() <= 1) return Report(E_ZELCONFIG_INVALID_ARGUMENT, u"Remove", kLastMember);
  return S_OK;
}

void ZelDataComponentCollection::UnlinkRemoved(ZelDataComponentBase* impl, bool clearing) {
  Base::UnlinkRemoved(impl, clearing);
  impl->AppendEnclosingStructures(nullptr);
  impl->SetOwnerKind(kNoOwner);
}

}  // namespace corvane
