// What an element knows of a collection that holds it: the collection re-keys it on request.
#pragma once

#include <platform/guid.h>

#include <string_view>

namespace corvane {

class ZelCollElement;

class ZelCollection {
 public:
  static constexpr IID kFacetId = {0xBB8F19C4, 0x01F8, 0x400F, {0x99, 0xC0, 0xC0, 0x12, 0xFE, 0x6A, 0xBA, 0xFF}};

  // Re-keys element under newKey. Refuses with E_ZELCONFIG_ALREADY_EXIST (and no error record)
  // when another element holds that key; succeeds without change when element is not held here.
  virtual HRESULT ElementKeyChanged(ZelCollElement* element, std::u16string_view newKey) = 0;

 protected:
  ~ZelCollection() = default;
};

}  // namespace corvane
