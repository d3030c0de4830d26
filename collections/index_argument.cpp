/*
 * Splits an index argument into a text key or a number; position has meaning only when key is
 * unset.
 */
#include "collections/index_argument.h"

#include <platform/bstr.h>

namespace corvane {

IndexArgument ReadIndex(const VARIANT& index) {
  IndexArgument result;
  if (index.vt == VT_BSTR) {
    // A null BSTR gives an empty key, not an unset one.
    result.key = index.bstrVal ? std::u16string(index.bstrVal, SysStringLen(index.bstrVal))
                               : std::u16string();
    return result;
  }
  VARIANT number;
  VariantInit(&number);
  if (SUCCEEDED(VariantChangeType(&number, &index, 0, VT_I4))) {
    result.position = number.lVal;
    result.converted = true;
  }
  VariantClear(&number);
  return result;
}

}  // namespace corvane
