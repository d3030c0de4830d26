// The enumerator handed out by _NewEnum: a snapshot of the collection's elements in key order,
// so a collection changed during an enumeration cannot break it.
#pragma once

#include <platform/com_ptr.h>

#include <memory>
#include <vector>

namespace corvane {

using ElementSnapshot = std::vector<cvplat::ComPtr<IUnknown>>;

// owner is the collection, held for the enumerator's life.
HRESULT CreateVariantEnumerator(IUnknown* owner, std::shared_ptr<const ElementSnapshot> items,
                                IUnknown** result);

}  // namespace corvane
