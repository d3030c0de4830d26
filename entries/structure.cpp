#include "entries/structure.h"

#include "entries/data_component_collection.h"
#include "reporting/error_reporting.h"

namespace corvane {

HRESULT ZelStructure::ConstructKind() {
  anchor_ = std::make_shared<StructureAnchor>(StructureAnchor{this});
  enclosing_.Push(anchor_);
  HRESULT hr = CoCreateInstance(CLSID_ZelDataComponentCollection, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IZelDataComponentCollection, nested_.put_void());
  if (FAILED(hr)) return hr;
  nestedImpl_ = cvplat::FacetOf<ZelDataComponentCollection>(nested_.get());
  if (!nestedImpl_) return E_ZELCONFIG_UNEXPECTED;
  nestedImpl_->SetStructure(this);
  return S_OK;
}

// The handles on the anchor expire first, so nothing reads this structure while it goes; the
// nested collection, which a client may still hold, forgets it.
ZelStructure::~ZelStructure() {
  anchor_.reset();
  if (nestedImpl_) nestedImpl_->SetStructure(nullptr);
}

HRESULT ZelStructure::WriteKindChildren(_xmlNode* node, WriteContext& context) {
  return WriteChild(node, context, nestedImpl_);
}

HRESULT ZelStructure::ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) {
  *claimed = ElementIs(NodeName(node), u"DataComponents");
  if (!*claimed) return S_OK;
  cvplat::ComPtr<IZelDataComponentCollection> members;
  HRESULT hr = get_DataComponents(members.put());
  if (SUCCEEDED(hr)) hr = LoadNode(*nestedImpl_, node, context, nullptr, nullptr);
  return FAILED(hr) ? ReportLoadError(kClassId, hr, u"DataComponents", 0) : S_OK;
}

HRESULT ZelStructure::get_DataComponents(IZelDataComponentCollection** pVal) {
  return cvplat::Guarded([&] {
    if (!pVal) return Report(E_ZELCONFIG_INVALID_POINTER, u"get_DataComponents");
    if (StoreRecord()) nestedImpl_->SetStore(Store());
    nestedImpl_->AddEnclosingStructures(enclosing_);
    nested_.CopyTo(pVal);
    return S_OK;
  });
}

}  // namespace corvane
