/*
 * Ties a structure to its nested collection: the collection gets a plain back pointer, the store
 * and the list of enclosing structures. The last two are passed on by get_DataComponents, so
 * reading also goes through it.
 */
#include "entries/structure.h"

#include "entries/data_component_collection.h"
#include "reporting/error_reporting.h"

namespace corvane {

HRESULT ZelStructure::ConstructKind() {
  anchor_ = std::make_shared<StructureAnchor>(StructureAnchor{this});
  // The list now includes this structure itself, so what the getter passes down covers the whole
  // chain.
  enclosing_.Push(anchor_);
  const HRESULT hr = nested_.Create();
  if (FAILED(hr)) return hr;
  nested_.impl()->SetStructure(this);
  return S_OK;
}

// The handles on the anchor expire first, so nothing reads this structure while it goes; the
// nested collection, which a client may still hold, forgets it.
ZelStructure::~ZelStructure() {
  anchor_.reset();
  // The collection is null if its creation failed.
  if (ZelDataComponentCollection* nested = nested_.impl()) nested->SetStructure(nullptr);
}

HRESULT ZelStructure::WriteKindChildren(cvplat::xml::OpenElement& node, WriteContext& context) {
  return WriteChild(node, context, nested_.impl());
}

HRESULT ZelStructure::ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) {
  *claimed = ElementIs(NodeName(node), u"DataComponents");
  if (!*claimed) return S_OK;
  cvplat::ComPtr<IZelDataComponentCollection> members;
  // Called for its effects: the collection has its store and enclosing list before members load.
  HRESULT hr = get_DataComponents(members.put());
  if (SUCCEEDED(hr)) hr = LoadNode(*nested_.impl(), node, context, nullptr, nullptr);
  return FAILED(hr) ? ReportLoadError(kClassId, hr, u"DataComponents", 0) : S_OK;
}

HRESULT ZelStructure::get_DataComponents(IZelDataComponentCollection** pVal) {
  return cvplat::Guarded([&] {
    if (!pVal) return Report(E_ZELCONFIG_INVALID_POINTER, u"get_DataComponents");
    // Without a store record, the collection's own link is left unchanged.
    if (StoreRecord()) nested_.impl()->SetStore(Store());
    nested_.impl()->AddEnclosingStructures(enclosing_);
    nested_.CopyTo(pVal);
    return S_OK;
  });
}

}  // namespace corvane
