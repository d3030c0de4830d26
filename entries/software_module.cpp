/*
 * Implements a software module's text fields and its two owned collections, and exposes them three
 * ways: to automation clients by dispatch id, to the property code by stored name, and to XML. The
 * same word differs between these views: the stored ModulePath is the 32-bit path, while the
 * ModulePath getter answers with the 64-bit one. The module's store link has to reach its
 * published APIs and data components too, so SetStore and get_PublishedAPIs both pass it on.
 */
#include "entries/software_module.h"

#include <array>

#include "entries/data_component_collection.h"
#include "entries/physical_name_collection.h"
#include "entries/property_access.h"
#include "entries/published_api_collection.h"

namespace corvane {
namespace {

// Detail text for the refusal in put_ModulePath; the getter does not use it and answers from
// modulePath64_.
constexpr std::u16string_view kModulePathNotSupported =
    u"ModulePath may not be accessed when the Configuration Server is running in native 64-bit "
    u"mode.  Use ModulePath32 or ModulePath64.";

}  // namespace

// The second collection is created only if the first succeeded, and the first failure is returned.
// Later methods dereference both collections without a null test, so the module is usable only
// after this has succeeded.
HRESULT ZelSoftwareModule::ConstructOwnParts() {
  modulePath32_ = cvplat::Bstr(u"");
  modulePath64_ = cvplat::Bstr(u"");
  progId_ = cvplat::Bstr(u"");
  prefix_ = cvplat::Bstr(u"");
  supportedInstrumentModels_ = cvplat::Bstr(u"");
  assemblyQualifiedClassName_ = cvplat::Bstr(u"");
  HRESULT hr = physicalNames_.Create();
  if (SUCCEEDED(hr)) hr = publishedApis_.Create();
  return hr;
}

// One link goes to the module and both collections, so the empty StoreLink that ClearStore passes
// detaches them all in one call. A further collection that takes part in the store has to be added
// here.
void ZelSoftwareModule::SetStore(const StoreLink& store) {
  ZelCSComponentBase::SetStore(store);
  publishedApis_.impl()->SetStore(store);
  DataComponentsPart()->SetStore(store);
}

// Supplies the class id that GetText takes besides the operation name. Each getter passes its own
// name, so a copied getter needs its string changed as well.
HRESULT ZelSoftwareModule::GetModuleText(const cvplat::Bstr& field, BSTR* out,
                                         std::u16string_view operation) const {
  return GetText(kClassId, field, out, operation);
}

HRESULT ZelSoftwareModule::get_ProgID(BSTR* pVal) { return GetModuleText(progId_, pVal, u"get_ProgID"); }
HRESULT ZelSoftwareModule::put_ProgID(BSTR newVal) { return SetText(progId_, newVal); }
HRESULT ZelSoftwareModule::get_Prefix(BSTR* pVal) { return GetModuleText(prefix_, pVal, u"get_Prefix"); }
HRESULT ZelSoftwareModule::put_Prefix(BSTR newVal) { return SetText(prefix_, newVal); }
HRESULT ZelSoftwareModule::get_SupportedInstrumentModels(BSTR* pVal) {
  return GetModuleText(supportedInstrumentModels_, pVal, u"get_SupportedInstrumentModels");
}
HRESULT ZelSoftwareModule::put_SupportedInstrumentModels(BSTR newVal) {
  return SetText(supportedInstrumentModels_, newVal);
}
HRESULT ZelSoftwareModule::get_AssemblyQualifiedClassName(BSTR* pVal) {
  return GetModuleText(assemblyQualifiedClassName_, pVal, u"get_AssemblyQualifiedClassName");
}
HRESULT ZelSoftwareModule::put_AssemblyQualifiedClassName(BSTR newVal) {
  return SetText(assemblyQualifiedClassName_, newVal);
}
HRESULT ZelSoftwareModule::get_ModulePath32(BSTR* pVal) {
  return GetModuleText(modulePath32_, pVal, u"get_ModulePath32");
}
HRESULT ZelSoftwareModule::put_ModulePath32(BSTR newVal) { return SetText(modulePath32_, newVal); }
HRESULT ZelSoftwareModule::get_ModulePath64(BSTR* pVal) {
  return GetModuleText(modulePath64_, pVal, u"get_ModulePath64");
}
HRESULT ZelSoftwareModule::put_ModulePath64(BSTR newVal) { return SetText(modulePath64_, newVal); }

// The text fields carry no rules. This library serves 64-bit processes only, so the path without a width is the 64-bit one and
// cannot be set: a caller must say which of the two it means.
HRESULT ZelSoftwareModule::get_ModulePath(BSTR* pVal) {
  return GetModuleText(modulePath64_, pVal, u"get_ModulePath");
}
// The argument is unnamed because it is not looked at: both width-specific paths keep their
// values.
HRESULT ZelSoftwareModule::put_ModulePath(BSTR) {
  return Report(E_ZELCONFIG_NOT_SUPPORTED, u"put_ModulePath", kModulePathNotSupported);
}

// The local collection learns the module's store on every read; it then takes only published
// APIs of that store.
HRESULT ZelSoftwareModule::get_PublishedAPIs(IZelPublishedAPICollection** pVal) {
  // Tested before SetStore, so a call with a null pointer leaves the collection's store link as it
  // was.
  if (!pVal) return Report(E_ZELCONFIG_INVALID_POINTER, u"get_PublishedAPIs");
  publishedApis_.impl()->SetStore(Store());
  publishedApis_.CopyTo(pVal);
  return S_OK;
}

HRESULT ZelSoftwareModule::get_PhysicalNames(IZelPhysicalNameCollection** pVal) {
  return GetReference(kClassId, physicalNames_.object(), pVal, u"get_PhysicalNames");
}

HRESULT ZelSoftwareModule::WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) {
  bool definition = false;
  cvplat::xml::OpenElement node =
      BeginObject(parent, context, WrittenBefore() ? "ZelSoftwareModuleRef" : "ZelSoftwareModule", &definition);
  // The values and child collections are written only under a definition; otherwise the element
  // ends here.
  if (!definition) return S_OK;
  HRESULT hr = WriteComponentHead(node, context);
  // These are the names of DeclareProperties, where ModulePath stands for modulePath32_.
  WriteValues(node, context, {u"ModulePath", u"Prefix", u"ProgID", u"SupportedInstrumentModels"});
  if (SUCCEEDED(hr)) hr = WriteChild(node, context, physicalNames_.impl());
  if (SUCCEEDED(hr)) hr = WriteChild(node, context, publishedApis_.impl());
  // Runs whatever hr holds, so these two values follow even a failed child, and the first failure
  // is still returned.
  WriteValues(node, context, {u"AssemblyQualifiedClassName", u"ModulePath64"});
  return hr;
}

// The base class looks first, and its failure or claim ends the matter. After that the node counts
// as claimed before its name is compared, so a collection that fails to load is still claimed;
// only an unknown name sets the flag back to false, with S_OK.
HRESULT ZelSoftwareModule::ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) {
  HRESULT hr = ZelConfigComponent::ReadChild(node, context, claimed);
  if (FAILED(hr) || *claimed) return hr;
  const std::string_view name = NodeName(node);
  *claimed = true;
  if (ElementIs(name, u"PhysicalNames"))
    return LoadNode(*physicalNames_.impl(), node, context, nullptr, nullptr);
  if (ElementIs(name, u"PublishedAPIs")) {
    // Fetched only for the getter's effect: it puts the module's current store on the collection
    // before the members load. The load itself then works on the same collection through impl().
    cvplat::ComPtr<IZelPublishedAPICollection> apis;
    hr = get_PublishedAPIs(apis.put());
    return FAILED(hr) ? hr : LoadNode(*publishedApis_.impl(), node, context, nullptr, nullptr);
  }
  *claimed = false;
  return S_OK;
}

// A getter and its setter share one id, so the 16 rows here cover nine ids: seven pairs, plus
// PublishedAPIs and PhysicalNames, which can only be read. ComponentMembers adds ids 0, 1 and 7,
// and id 6 is not used. The array size counts rows, not ids, and has to change with them.
std::span<const cvplat::DispMember> ZelSoftwareModule::DispatchTable() {
  using I = IZelSoftwareModule2;
  // Static, so the table is built on the first call and the returned span keeps pointing at live
  // rows.
  static const auto table = JoinedTable(
      ComponentMembers(/*name=*/0, /*description=*/1, /*dataComponents=*/7),
      std::array<cvplat::DispMember, 16>{
          CVPLAT_DISP_GET(I, "ProgID", 2, get_ProgID),
          CVPLAT_DISP_PUT(I, "ProgID", 2, put_ProgID),
          CVPLAT_DISP_GET(I, "ModulePath", 3, get_ModulePath),
          CVPLAT_DISP_PUT(I, "ModulePath", 3, put_ModulePath),
          CVPLAT_DISP_GET(I, "Prefix", 4, get_Prefix),
          CVPLAT_DISP_PUT(I, "Prefix", 4, put_Prefix),
          CVPLAT_DISP_GET(I, "SupportedInstrumentModels", 5, get_SupportedInstrumentModels),
          CVPLAT_DISP_PUT(I, "SupportedInstrumentModels", 5, put_SupportedInstrumentModels),
          CVPLAT_DISP_GET(I, "PublishedAPIs", 8, get_PublishedAPIs),
          CVPLAT_DISP_GET(I, "PhysicalNames", 9, get_PhysicalNames),
          CVPLAT_DISP_GET(I, "AssemblyQualifiedClassName", 10, get_AssemblyQualifiedClassName),
          CVPLAT_DISP_PUT(I, "AssemblyQualifiedClassName", 10, put_AssemblyQualifiedClassName),
          CVPLAT_DISP_GET(I, "ModulePath32", 11, get_ModulePath32),
          CVPLAT_DISP_PUT(I, "ModulePath32", 11, put_ModulePath32),
          CVPLAT_DISP_GET(I, "ModulePath64", 12, get_ModulePath64),
          CVPLAT_DISP_PUT(I, "ModulePath64", 12, put_ModulePath64),
      });
  return table;
}

// The store file names the 32-bit path "ModulePath".
std::span<const StoredProperty> ZelSoftwareModule::DeclareProperties() const {
  using M = ZelSoftwareModule;
  // With modulePath32_ holding a.dll and modulePath64_ holding b.dll, the ModulePath row refers to
  // a.dll and the ModulePath64 row to b.dll, although get_ModulePath returns b.dll.
  static constexpr auto table = WithComponentProperties(std::array<StoredProperty, 6>{{
      {u"ModulePath", StoredType::String, &StoredField<M, &M::modulePath32_>},
      {u"Prefix", StoredType::String, &StoredField<M, &M::prefix_>},
      {u"ProgID", StoredType::String, &StoredField<M, &M::progId_>},
      {u"SupportedInstrumentModels", StoredType::String, &StoredField<M, &M::supportedInstrumentModels_>},
      {u"AssemblyQualifiedClassName", StoredType::String, &StoredField<M, &M::assemblyQualifiedClassName_>},
      {u"ModulePath64", StoredType::String, &StoredField<M, &M::modulePath64_>},
  }});
  return table;
}

}  // namespace corvane
