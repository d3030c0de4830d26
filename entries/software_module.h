// ZelSoftwareModule: the collection-facing part of the element (store link, owner list, key) on
// top of the component base. Its own properties and rules are built with the element's family.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>

#include "collections/coll_element.h"
#include "entries/config_component.h"

namespace corvane {

class ZelSoftwareModule : public ConfigComponentImpl<ZelSoftwareModule, IZelSoftwareModule2>,
                          public ZelConfigComponent,
                          public ZelCollElement {
 public:
  static constexpr CLSID kClassId = CLSID_ZelSoftwareModule;
  static constexpr IID kFacetId = CLSID_ZelSoftwareModule;
  using FacetsOfBases =
      cvplat::FacetList<ZelConfigComponent, ZelCSComponentBase, ZelCollElement, XMLSerialize>;

  ZelSoftwareModule() : ZelConfigComponent(kSoftwareModuleOwner, kClassId) {}

  std::u16string CollectionKey() const override { return std::u16string(NameValue().view()); }
};

}  // namespace corvane
