// ZelLogicalName: the name an application opens; it refers to one session or driver session and
// is recorded in that session's referrer list while it does.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <span>
#include <string>
#include <string_view>

#include "collections/coll_element.h"
#include "collections/component_base.h"
#include "collections/held_reference.h"
#include "persistence/xml_serialize.h"

namespace corvane {

class ZelSessionBase;

class ZelLogicalName final : public cvplat::AutomationObject<ZelLogicalName, IZelLogicalName>,
                             public XMLSerialize,
                             public ZelCSComponentBase,
                             public ZelCollElement {
 public:
  static constexpr CLSID kClassId = CLSID_ZelLogicalName;
  static constexpr IID kFacetId = CLSID_ZelLogicalName;
  using FacetsOfBases = cvplat::FacetList<ZelCSComponentBase, ZelCollElement, XMLSerialize>;

  ~ZelLogicalName() override;

  HRESULT get_Name(BSTR* pVal) override;
  HRESULT put_Name(BSTR newVal) override;
  HRESULT get_Description(BSTR* pVal) override;
  HRESULT put_Description(BSTR newVal) override;
  HRESULT get_Session(IZelSession** pVal) override;
  HRESULT putref_Session(IZelSession* newVal) override;

  static std::span<const cvplat::DispMember> DispatchTable();
  std::span<const StoredProperty> DeclareProperties() const override;
  // Logical names are never referred to: always a definition, with its session as a reference.
  HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) override;
  // "ZelSession" or "ZelDriverSession", set directly without the setter's checks.
  HRESULT ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) override;
  std::u16string CollectionKey() const override { return std::u16string(name_.view()); }

  // The session referred to, or none.
  const ZelSessionBase* ReferencedSession() const { return session_.impl(); }
  IZelSession* ReferencedSessionObject() const { return session_.get(); }

 private:
  HRESULT FinalConstruct() override;
  HRESULT Report(HRESULT code, std::u16string_view operation, std::u16string_view detail = {}) const;
  // Leaves the referrer list of the session referred to and releases it.
  void ReleaseSession();

  cvplat::Bstr name_;
  cvplat::Bstr description_;
  HeldReference<IZelSession, ZelSessionBase> session_;
};

}  // namespace corvane
