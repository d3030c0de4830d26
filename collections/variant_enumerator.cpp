/*
 * Walks a shared snapshot of elements, handing each out as a VT_UNKNOWN variant with its own
 * count. CreateVariantEnumerator creates the object and then binds it; Bind has to come before any
 * other call, because items_ starts out null. Clones share the owner and the snapshot but advance
 * a position of their own.
 */
#include "collections/variant_enumerator.h"

#include <platform/object.h>
#include <platform/variant.h>

namespace corvane {
namespace {

class VariantEnumerator final : public cvplat::ComObject<VariantEnumerator, IEnumVARIANT> {
 public:
  static constexpr IID kFacetId = {0x19C55A0E, 0xF2D6, 0x4835, {0xA4, 0x1B, 0x1A, 0xA4, 0x18, 0xE7, 0x7C, 0x2A}};

  void Bind(IUnknown* owner, std::shared_ptr<const ElementSnapshot> items, std::size_t position) {
    owner_ = owner;
    items_ = std::move(items);
    position_ = position;
  }

  HRESULT Next(ULONG count, VARIANT* out, ULONG* fetched) override {
    // Without fetched a caller asking for several items could not tell how many were filled, so
    // null is accepted only for a count of 0 or 1.
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    ULONG done = 0;
    while (done < count && position_ < items_->size()) {
      VariantInit(&out[done]);
      out[done].vt = VT_UNKNOWN;
      (*items_)[position_].CopyTo(&out[done].punkVal);
      ++done;
      ++position_;
    }
    if (fetched) *fetched = done;
    // With 2 items left, a count of 5 fills 2 and returns S_FALSE.
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // position_ never passes the size, so this cannot wrap.
    const std::size_t left = items_->size() - position_;
    if (count > left) {
      position_ = items_->size();
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumVARIANT** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    cvplat::ComPtr<VariantEnumerator> copy;
    HRESULT hr = cvplat::CreateObject(&copy);
    if (FAILED(hr)) return hr;
    copy->Bind(owner_.get(), items_, position_);
    *out = static_cast<IEnumVARIANT*>(copy.detach());
    return S_OK;
  }

 private:
  cvplat::ComPtr<IUnknown> owner_;
  std::shared_ptr<const ElementSnapshot> items_;
  std::size_t position_ = 0;
};

}  // namespace

HRESULT CreateVariantEnumerator(IUnknown* owner, std::shared_ptr<const ElementSnapshot> items,
                                IUnknown** result) {
  cvplat::ComPtr<VariantEnumerator> enumerator;
  HRESULT hr = cvplat::CreateObject(&enumerator);
  if (FAILED(hr)) return hr;
  enumerator->Bind(owner, std::move(items), 0);
  *result = static_cast<IEnumVARIANT*>(enumerator.detach());
  return S_OK;
}

}  // namespace corvane
