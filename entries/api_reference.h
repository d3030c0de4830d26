// ZelAPIReference: a data component naming a published API of its store.
//
// It holds the published API counted; the API records it in its referrer list as a plain
// pointer, so that the store's collection refuses to drop an API still referred to. The entry is
// taken out again whenever the reference is re-pointed and when this object goes.
#pragma once

#include "collections/held_reference.h"
#include "entries/data_component_values.h"
#include "entries/published_api.h"

namespace corvane {

class ZelAPIReference final : public ValueComponent<ZelAPIReference, IZelAPIReference, BSTR> {
  using Base = ValueComponent<ZelAPIReference, IZelAPIReference, BSTR>;

 public:
  static constexpr CLSID kClassId = CLSID_ZelAPIReference;
  static constexpr std::string_view kXmlElement = "ZelAPIReference";
  static constexpr IID kFacetId = kClassId;
  static constexpr std::u16string_view kTypeWord = u"APIReference";
  static constexpr std::u16string_view kDefaultUsedInSession = u"Optional";

  ~ZelAPIReference() override;

  // Any string but null.
  HRESULT put_Value(BSTR newVal) override;
  HRESULT get_PublishedAPI(IZelPublishedAPI** pVal) override;
  HRESULT putref_PublishedAPI(IZelPublishedAPI* newVal) override;

  static constexpr auto KindDispatch() {
    using I = IZelAPIReference;
    return JoinedTable(Base::KindDispatch(),
                  std::array{CVPLAT_DISP_GET(I, "PublishedAPI", 10, get_PublishedAPI),
                             CVPLAT_DISP_PUTREF(I, "PublishedAPI", 10, putref_PublishedAPI)});
  }

  // A reference without a published API is left out of the store file altogether.
  HRESULT WriteXml(cvplat::xml::OpenElement& parent, WriteContext& context) override {
    return api_.get() ? Base::WriteXml(parent, context) : S_OK;
  }
  HRESULT WriteKindChildren(cvplat::xml::OpenElement& node, WriteContext& context);
  HRESULT ReadChild(_xmlNode* node, ReadContext& context, bool* claimed) override;

  // The referenced published API, or null.
  IZelPublishedAPI* PublishedApi() const { return api_.get(); }

 private:
  HeldReference<IZelPublishedAPI, ZelPublishedAPI> api_;
};

}  // namespace corvane
