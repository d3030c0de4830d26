// ZelHardwareAsset: the collection-facing part of the element (store link, owner list, key). Its own
// properties and rules are built with the element's family.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/automation.h>
#include <platform/bstr_string.h>

#include "collections/coll_element.h"
#include "collections/component_base.h"
#include "persistence/xml_serialize.h"

namespace corvane {

class ZelHardwareAsset : public cvplat::AutomationObject<ZelHardwareAsset, IZelHardwareAsset>,
             public XMLSerialize,
             public ZelCSComponentBase,
             public ZelGlobalCollElement {
 public:
  static constexpr CLSID kClassId = CLSID_ZelHardwareAsset;
  static constexpr IID kFacetId = CLSID_ZelHardwareAsset;
  using FacetsOfBases = cvplat::FacetList<ZelCSComponentBase, ZelCollElement, ZelGlobalCollElement, XMLSerialize>;

  std::u16string CollectionKey() const override { return std::u16string(name_.view()); }

 protected:
  cvplat::Bstr name_{u""};
};

}  // namespace corvane
