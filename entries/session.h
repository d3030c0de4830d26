// ZelSession: a session without driver options.
#pragma once

#include <span>

#include "entries/session_base.h"

namespace corvane {

class ZelSession final : public SessionImpl<ZelSession, IZelSession>, public ZelSessionBase {
 public:
  static constexpr CLSID kClassId = CLSID_ZelSession;
  static constexpr IID kFacetId = CLSID_ZelSession;
  using FacetsOfBases = cvplat::FacetList<ZelSessionBase, ZelConfigComponent, ZelCSComponentBase,
                                          ZelCollElement, ZelGlobalCollElement, XMLSerialize>;

  // The base reports getter failures under the class id passed here.
  ZelSession() : ZelSessionBase(kClassId) {}

  static std::span<const cvplat::DispMember> DispatchTable() {
    static const auto table = SessionMembers();
    return table;
  }
  HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) override {
    bool definition = false;
    cvplat::xml::OpenElement node = BeginObject(parent, context, "ZelSession", &definition);
    return definition ? WriteSessionChildren(node, context) : S_OK;
  }
  std::span<const StoredProperty> DeclareProperties() const override {
    static constexpr auto table = WithSessionProperties(std::array<StoredProperty, 0>{});
    return table;
  }
};

}  // namespace corvane
