#include "entries/session_base.h"

#include "entries/data_component_collection.h"
#include "entries/hardware_asset.h"
#include "entries/module_settings.h"
#include "entries/property_access.h"
#include "entries/software_module.h"
#include "entries/virtual_name_collection.h"
#include "persistence/attached_object.h"

namespace corvane {

HRESULT ZelSessionBase::ConstructSession() {
  softwareModuleName_ = cvplat::Bstr(u"");
  return virtualNames_.Create();
}

// The asset's referrer list must not keep a pointer to this object once it is gone. A session in
// an index is held by that index's collection, so it cannot be going while it is listed there.
ZelSessionBase::~ZelSessionBase() {
  if (ZelHardwareAsset* asset = hardwareAsset_.impl()) asset->RemoveReferrer(this);
}

HRESULT ZelSessionBase::GetHardwareAsset(IZelHardwareAsset** out) const {
  return GetReference(ClassId(), hardwareAsset_.object(), out, u"get_HardwareAsset");
}

HRESULT ZelSessionBase::GetVirtualNames(IZelVirtualNameCollection** out) const {
  return GetReference(ClassId(), virtualNames_.object(), out, u"get_VirtualNames");
}

HRESULT ZelSessionBase::GetSoftwareModule(IZelSoftwareModule** out) const {
  return GetReference(ClassId(), module_.object(), out, u"get_SoftwareModule");
}

// The one getter that reports nothing when it has no place for its result.
HRESULT ZelSessionBase::GetSoftwareModuleName(BSTR* out) const {
  if (!out) return E_ZELCONFIG_INVALID_POINTER;
  return GetText(ClassId(), softwareModuleName_, out, u"get_SoftwareModuleName");
}

namespace {

// A session of no store may refer to an element of any store; a session of a store only to the
// elements of that store. An element of no store is never taken.
bool AcceptableTarget(const ZelStoreCollections* targetStore, const ZelStoreCollections* ownStore) {
  return targetStore && (!ownStore || ownStore == targetStore);
}

}  // namespace

HRESULT ZelSessionBase::SetHardwareAsset(IZelHardwareAsset* asset) {
  return cvplat::Guarded([&] {
    constexpr std::u16string_view kOperation = u"putref_HardwareAsset";
    ZelHardwareAsset* impl = nullptr;
    if (asset) {
      impl = cvplat::FacetOf<ZelHardwareAsset>(asset);
      if (!impl) return Report(E_ZELCONFIG_UNEXPECTED, kOperation);
      if (!AcceptableTarget(impl->StoreRecord(), StoreRecord()))
        return Report(E_ZELCONFIG_NOT_IN_GLOBAL, kOperation, u"The referenced ZelHardwareAsset");
      if (impl == hardwareAsset_.impl()) return S_OK;
      impl->AddReferrer(this);  // may run out of memory: before anything changes
    }
    if (ZelHardwareAsset* previous = hardwareAsset_.impl()) previous->RemoveReferrer(this);
    hardwareAsset_.Set(cvplat::ComPtr<IZelHardwareAsset>(asset), impl);
    return S_OK;
  });
}

HRESULT ZelSessionBase::SetSoftwareModule(IZelSoftwareModule* module) {
  return cvplat::Guarded([&] {
    constexpr std::u16string_view kOperation = u"putref_SoftwareModule";
    ZelSoftwareModule* impl = nullptr;
    cvplat::Bstr newName(u"");
    if (module) {
      impl = cvplat::FacetOf<ZelSoftwareModule>(module);
      if (!impl) return Report(E_ZELCONFIG_UNEXPECTED, kOperation);
      if (!AcceptableTarget(impl->StoreRecord(), StoreRecord()))
        return Report(E_ZELCONFIG_NOT_IN_GLOBAL, kOperation, u"The referenced ZelSoftwareModule");
      newName = cvplat::Bstr(impl->NameValue().view());
    }
    // The settings already removed or copied stay so when this fails; the reference does not move.
    if (FAILED(ApplyModuleSettings(module, newName.view())))
      return Report(E_ZELCONFIG_INVALID_ARGUMENT, kOperation);
    Rebind({cvplat::ComPtr<IZelSoftwareModule>(module), impl}, std::move(newName));
    return S_OK;
  });
}

// A module of the name the session was last bound to refreshes the copies; anything else removes
// what the previous module brought and copies what the new one requires.
HRESULT ZelSessionBase::ApplyModuleSettings(IZelSoftwareModule* module, std::u16string_view newName) {
  cvplat::ComPtr<IZelDataComponentCollection> destination;
  HRESULT hr = GetDataComponents(destination.put());
  if (FAILED(hr)) return hr;
  cvplat::ComPtr<IZelDataComponentCollection> source;
  if (module && FAILED(module->get_DataComponents(source.put()))) source.reset();

  if (!softwareModuleName_.empty() && !newName.empty() && softwareModuleName_.view() == newName) {
    RefreshModuleSettings(source.get(), destination.get(), SettingsLevel::TopLevel);
    return S_OK;
  }
  if (module_.get() || !softwareModuleName_.empty()) RemoveModuleSettings(destination.get());
  if (!module) return S_OK;
  return CopyModuleSettings(source.get(), destination.get(), SettingsLevel::TopLevel);
}

void ZelSessionBase::Rebind(HeldModule module, cvplat::Bstr name) {
  // The index first: it is the step that may run out of memory, and then nothing has moved.
  if (index_) index_->Replace(this, CurrentBinding(), {name.view(), module.impl()});
  module_ = std::move(module);
  softwareModuleName_ = std::move(name);
}

// Copies, not moves: Rebind reads the current binding before it replaces it.
void ZelSessionBase::ReleaseSoftwareModule() { Rebind({}, softwareModuleName_); }

void ZelSessionBase::SetSoftwareModuleName(std::u16string_view name) {
  Rebind(module_, cvplat::Bstr(name));
}

void ZelSessionBase::JoinIndex(SessionModuleIndex* index) {
  LeaveIndex();
  index->Insert(this, CurrentBinding());
  index_ = index;
}

void ZelSessionBase::LeaveIndex() noexcept {
  if (index_) index_->Erase(this, CurrentBinding());
  index_ = nullptr;
}

void ZelSessionBase::SetStore(const StoreLink& store) {
  ZelCSComponentBase::SetStore(store);
  DataComponentsPart()->SetStore(store);
  // Leaving a collection takes the session off its asset's referrer list; coming back must count
  // it again, or the asset could leave the store under a session that still uses it.
  if (ZelHardwareAsset* asset = hardwareAsset_.impl(); store && asset) asset->AddReferrer(this);
}

std::size_t ZelSessionBase::RemoveOwner(ZelCollection* owner) {
  ZelCollElement::RemoveOwner(owner);
  if (ZelHardwareAsset* asset = hardwareAsset_.impl()) asset->RemoveReferrer(this);
  return OwnerCount();
}

HRESULT ZelSessionBase::WriteSessionChildren(cvplat::xml::OpenElement& node, WriteContext& context) {
  HRESULT hr = WriteComponentHead(node, context);
  if (SUCCEEDED(hr)) hr = WriteChild(node, context, hardwareAsset_.impl());
  if (SUCCEEDED(hr)) hr = WriteChild(node, context, module_.impl());
  if (SUCCEEDED(hr)) hr = WriteChild(node, context, virtualNames_.impl());
  WriteValues(node, context, {u"SoftwareModuleName"});
  return hr;
}

HRESULT ZelSessionBase::ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) {
  HRESULT hr = ZelConfigComponent::ReadChild(node, context, claimed);
  if (FAILED(hr) || *claimed) return hr;
  const std::string_view name = NodeName(node);
  *claimed = true;
  if (ElementIs(name, u"ZelHardwareAsset")) return ReadHardwareAsset(node, context);
  if (ElementContains(name, u"ZelSoftwareModule")) return ReadSoftwareModule(node, context);
  if (ElementIs(name, u"VirtualNames")) {
    hr = LoadNode(*virtualNames_.impl(), node, context, nullptr, nullptr);
    if (FAILED(hr))
      return ReportLoadError(CLSID_ZelSession, hr == E_ZELCONFIG_REFERENCE_NOT_FOUND ? hr : E_ZELCONFIG_UNEXPECTED,
                             u"VirtualNames", 0);
    return S_OK;
  }
  *claimed = false;
  return S_OK;
}

// Sessions and driver sessions alike report as sessions here.
HRESULT ZelSessionBase::ReadHardwareAsset(_xmlNode* node, ReadContext& context) {
  if (ZelHardwareAsset* previous = hardwareAsset_.impl()) previous->RemoveReferrer(this);
  hardwareAsset_.reset();
  AttachedObject<IZelHardwareAsset, ZelHardwareAsset> asset;
  const HRESULT hr = LoadAttachedObject(
      node, context, CLSID_ZelHardwareAsset,
      AttachedReport{CLSID_ZelSession, u"ZelHardwareAsset", E_ZELCONFIG_UNEXPECTED}, &asset);
  if (FAILED(hr)) return hr;
  if (asset.referenced) asset.impl->AddReferrer(this);
  hardwareAsset_.Set(std::move(asset.object), asset.impl);
  return S_OK;
}

HRESULT ZelSessionBase::ReadSoftwareModule(_xmlNode* node, ReadContext& context) {
  Rebind({}, softwareModuleName_);
  AttachedObject<IZelSoftwareModule, ZelSoftwareModule> module;
  const HRESULT hr = LoadAttachedObject(
      node, context, CLSID_ZelSoftwareModule,
      AttachedReport{CLSID_ZelSession, u"ZelSoftwareModule", E_ZELCONFIG_UNEXPECTED}, &module);
  if (FAILED(hr)) return hr;
  Rebind({std::move(module.object), module.impl}, softwareModuleName_);
  return S_OK;
}

HRESULT ZelSessionBase::CheckReferencesInStore(const ZelStoreCollections* store) const {
  auto report = [](HRESULT code, std::u16string_view detail) {
    return ReportError(CLSID_ZelSessionCollection, code, u"Add", detail);
  };
  const ZelHardwareAsset* asset = hardwareAsset_.impl();
  if (asset && !asset->Store().Is(store))
    return report(E_ZELCONFIG_NOT_IN_GLOBAL,
                  u"The referenced ZelHardwareAsset " + std::u16string(asset->NameValue().view()));
  const ZelSoftwareModule* module = module_.impl();
  if (module && !module->Store().Is(store))
    return report(E_ZELCONFIG_NOT_IN_GLOBAL,
                  u"The referenced ZelSoftwareModule " + std::u16string(module->NameValue().view()));
  return S_OK;
}

}  // namespace corvane
