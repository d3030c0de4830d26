// The free-threaded marshaler stand-in. All threads of a process share one address space here,
// so an aggregated object only needs IMarshal to be answered: marshaling within the process
// hands the same pointer through, and there is no other context to marshal to.
#include <platform/object.h>
#include <platform/runtime.h>

namespace cvplat {
namespace {

inline constexpr CLSID CLSID_InProcFreeMarshaler = {0x0000033A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class FreeThreadedMarshaler final : public ComObject<FreeThreadedMarshaler, IMarshal> {
 public:
  static constexpr IID kFacetId = {0x0F1A3C57, 0x6D2E, 0x4B90, {0xA7, 0x3B, 0x2C, 0x58, 0x91, 0xE4, 0x06, 0xD2}};

  HRESULT GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* cid) override {
    if (!cid) return E_POINTER;
    *cid = CLSID_InProcFreeMarshaler;
    return S_OK;
  }
  HRESULT GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD* size) override {
    if (!size) return E_POINTER;
    *size = sizeof(void*);
    return S_OK;
  }
  HRESULT MarshalInterface(void*, REFIID, void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }
  HRESULT UnmarshalInterface(void*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT ReleaseMarshalData(void*) override { return S_OK; }
  HRESULT DisconnectObject(DWORD) override { return S_OK; }
};

}  // namespace
}  // namespace cvplat

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* punkOuter, IUnknown** ppunkMarshal) {
  if (!ppunkMarshal) return E_POINTER;
  *ppunkMarshal = nullptr;
  if (!punkOuter) return E_INVALIDARG;
  return cvplat::CreateObject<cvplat::FreeThreadedMarshaler>(
      punkOuter, IID_IUnknown, reinterpret_cast<void**>(ppunkMarshal));
}
