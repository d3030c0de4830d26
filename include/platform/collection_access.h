// Calling an automation collection: the index arguments of its Item (a name or a position) and
// its count where an unreadable one means none.
#pragma once

#include <platform/types.h>
#include <platform/variant.h>

namespace cvplat {

// The index borrows name: it must outlive the call. No VariantClear.
inline VARIANT NameIndex(BSTR name) {
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_BSTR;
  index.bstrVal = name;
  return index;
}

inline VARIANT PositionIndex(LONG position) {
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_I4;
  index.lVal = position;
  return index;
}

// The collection's count; 0 when it cannot be read.
template <class Collection>
LONG CountOrZero(Collection* collection) {
  LONG count = 0;
  if (collection == nullptr || FAILED(collection->get_Count(&count))) return 0;
  return count;
}

}  // namespace cvplat
