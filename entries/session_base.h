// ZelSessionBase: the part sessions and driver sessions share that collections see (store link,
// owner and referrer lists, key) on top of the component base. The session classes are built
// with their family.
#pragma once

#include <corvane/corvane.h>
#include <corvane/interface_traits.h>
#include <platform/bstr_string.h>

#include "collections/coll_element.h"
#include "entries/config_component.h"

namespace corvane {

class ZelSessionBase : public ZelConfigComponent, public ZelGlobalCollElement {
 public:
  static constexpr IID kFacetId = {0x2052B166, 0xDF89, 0x4020, {0xB5, 0x97, 0xA1, 0xCE, 0xCB, 0xBF, 0xDC, 0x5A}};

  std::u16string CollectionKey() const override { return std::u16string(NameValue().view()); }

 protected:
  // classId: ZelSession or ZelDriverSession, the class failures are reported with.
  explicit ZelSessionBase(REFCLSID classId) : ZelConfigComponent(kSessionOwner, classId) {}
};

}  // namespace corvane
