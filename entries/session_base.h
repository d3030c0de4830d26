// ZelSessionBase: what sessions and driver sessions share. A session ties an instrument (hardware
// asset) to a driver (software module), carries the initial settings that apply (its data
// components) and maps the application's virtual names to the driver's physical names.
//
// Binding a session to a module copies the module's required settings into the session; binding
// the same module again refreshes those copies; binding another module, or none, first removes
// what the previous module brought (module_settings.h).
//
// SessionImpl<Derived, Interface> implements the IZelSession members once for both classes.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <array>
#include <span>
#include <string>

#include "collections/coll_element.h"
#include "collections/held_reference.h"
#include "entries/config_component.h"
#include "entries/session_module_index.h"

namespace corvane {

class ZelHardwareAsset;
class ZelSoftwareModule;
class ZelVirtualNameCollection;

class ZelSessionBase : public ZelConfigComponent, public ZelGlobalCollElement {
 public:
  static constexpr IID kFacetId = {0x2052B166, 0xDF89, 0x4020, {0xB5, 0x97, 0xA1, 0xCE, 0xCB, 0xBF, 0xDC, 0x5A}};

  ~ZelSessionBase() override;

  std::u16string CollectionKey() const override { return std::u16string(NameValue().view()); }

  // --- the members of IZelSession beyond the component's ---------------------------------------
  HRESULT GetHardwareAsset(IZelHardwareAsset** out) const;
  HRESULT SetHardwareAsset(IZelHardwareAsset* asset);
  HRESULT GetVirtualNames(IZelVirtualNameCollection** out) const;
  HRESULT GetSoftwareModule(IZelSoftwareModule** out) const;
  HRESULT SetSoftwareModule(IZelSoftwareModule* module);
  HRESULT GetSoftwareModuleName(BSTR* out) const;

  // --- used by the collections -----------------------------------------------------------------

  // The store of the session and of its data components (its virtual names belong to no store).
  // A session that joins a store is counted again among its hardware asset's referrers. Hides the
  // plain store-link setters, so the collections' linking steps reach these.
  void SetStore(const StoreLink& store);
  void ClearStore() { SetStore(StoreLink()); }
  // Takes owner off the owner list and the session off its hardware asset's referrer list;
  // returns how many collections still hold the session.
  std::size_t RemoveOwner(ZelCollection* owner);
  // The hardware asset and software module must belong to store; failures are reported as the
  // session collection's Add, whichever collection asks.
  HRESULT CheckReferencesInStore(const ZelStoreCollections* store) const;
  // A module leaving the store: the reference goes, the settings and the name stay.
  void ReleaseSoftwareModule();
  void SetSoftwareModuleName(std::u16string_view name);

  // The index of the session collection that holds this session, kept up to date from here.
  void JoinIndex(SessionModuleIndex* index);
  void LeaveIndex() noexcept;

  // --- the store file ---------------------------------------------------------------------------
  // The children both session classes write, after their element and before a driver session's
  // options; a referred asset or module not written yet is defined in place.
  HRESULT WriteSessionChildren(cvplat::xml::OpenElement& node, WriteContext& context);
  // Claims "ZelHardwareAsset", any element naming a software module, and "VirtualNames"; the
  // references are set directly, without the setters' checks and settings steps.
  HRESULT ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) override;

  const ZelSoftwareModule* BoundModule() const { return module_.impl(); }
  const cvplat::Bstr& SoftwareModuleNameValue() const { return softwareModuleName_; }

  // SoftwareModuleName "" and a new VirtualNames collection; run while the object is constructed.
  HRESULT ConstructSession();

 protected:
  // classId: ZelSession or ZelDriverSession, the class failures are reported with.
  explicit ZelSessionBase(REFCLSID classId) : ZelConfigComponent(kSessionOwner, classId) {}

  // Name, Description, then (after the references and virtual names, which the writer handles)
  // SoftwareModuleName.
  template <std::size_t N>
  static constexpr std::array<StoredProperty, 3 + N> WithSessionProperties(
      const std::array<StoredProperty, N>& own) {
    return JoinedTable(WithComponentProperties(std::array<StoredProperty, 1>{{
                           {u"SoftwareModuleName", StoredType::String,
                            &StoredField<ZelSessionBase, &ZelSessionBase::softwareModuleName_>},
                       }}),
                       own);
  }

 private:
  HRESULT ReadHardwareAsset(_xmlNode* node, ReadContext& context);
  HRESULT ReadSoftwareModule(_xmlNode* node, ReadContext& context);
  SessionModuleIndex::Binding CurrentBinding() const { return {softwareModuleName_.view(), module_.impl()}; }
  // Replaces the module and the name together, keeping the index in step.
  using HeldModule = HeldReference<IZelSoftwareModule, ZelSoftwareModule>;
  void Rebind(HeldModule module, cvplat::Bstr name);
  // Runs the settings step of binding module (none included) named newName.
  HRESULT ApplyModuleSettings(IZelSoftwareModule* module, std::u16string_view newName);

  HeldReference<IZelHardwareAsset, ZelHardwareAsset> hardwareAsset_;
  HeldModule module_;
  HeldReference<IZelVirtualNameCollection, ZelVirtualNameCollection> virtualNames_;
  cvplat::Bstr softwareModuleName_;
  SessionModuleIndex* index_ = nullptr;
};

template <class Derived, class Interface>
class SessionImpl : public ConfigComponentImpl<Derived, Interface> {
 public:
  HRESULT get_HardwareAsset(IZelHardwareAsset** pVal) override { return session().GetHardwareAsset(pVal); }
  HRESULT putref_HardwareAsset(IZelHardwareAsset* newVal) override {
    return session().SetHardwareAsset(newVal);
  }
  HRESULT get_VirtualNames(IZelVirtualNameCollection** pVal) override {
    return session().GetVirtualNames(pVal);
  }
  HRESULT get_SoftwareModule(IZelSoftwareModule** pVal) override {
    return session().GetSoftwareModule(pVal);
  }
  HRESULT putref_SoftwareModule(IZelSoftwareModule* newVal) override {
    return session().SetSoftwareModule(newVal);
  }
  HRESULT get_SoftwareModuleName(BSTR* pVal) override { return session().GetSoftwareModuleName(pVal); }

  // The dispatch entries of IZelSession, under its DISPIDs.
  static constexpr auto SessionMembers() {
    using I = Interface;
    return JoinedTable(
        ConfigComponentImpl<Derived, Interface>::ComponentMembers(/*name=*/0, /*description=*/1,
                                                                 /*dataComponents=*/2),
        std::array<cvplat::DispMember, 6>{
            CVPLAT_DISP_GET(I, "HardwareAsset", 3, get_HardwareAsset),
            CVPLAT_DISP_PUTREF(I, "HardwareAsset", 3, putref_HardwareAsset),
            CVPLAT_DISP_GET(I, "VirtualNames", 4, get_VirtualNames),
            CVPLAT_DISP_GET(I, "SoftwareModule", 5, get_SoftwareModule),
            CVPLAT_DISP_PUTREF(I, "SoftwareModule", 5, putref_SoftwareModule),
            CVPLAT_DISP_GET(I, "SoftwareModuleName", 6, get_SoftwareModuleName),
        });
  }

  // Run by the component's construction, after its own parts.
  HRESULT ConstructOwnParts() { return session().ConstructSession(); }

 private:
  ZelSessionBase& session() { return static_cast<Derived&>(*this); }
  const ZelSessionBase& session() const { return static_cast<const Derived&>(*this); }
};

}  // namespace corvane
