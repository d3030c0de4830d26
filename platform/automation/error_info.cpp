// Error records: one object that is both the record being composed and the record read back,
// kept per thread.
#include <platform/automation.h>
#include <platform/bstr_string.h>
#include <platform/errorinfo.h>

#include <new>

#include "runtime/thread_slot.h"

namespace cvplat {
namespace {

// The composing side fills the fields through ICreateErrorInfo; SetErrorInfo then parks the
// object's IErrorInfo side on the thread. Reading a field leaves it in place, so the same record
// can be read more than once.
class ErrorRecord final : public ComObject<ErrorRecord, IErrorInfo, ICreateErrorInfo> {
 public:
  static constexpr IID kFacetId = {0x1B0C61E4, 0x2F4D, 0x4B8A, {0x8D, 0x0E, 0x47, 0x6A, 0x10, 0xF1, 0x33, 0x5C}};

  HRESULT GetGUID(GUID* guid) override {
    if (!guid) return E_POINTER;
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* out) override { return CopyOut(source_, out); }
  HRESULT GetDescription(BSTR* out) override { return CopyOut(description_, out); }
  HRESULT GetHelpFile(BSTR* out) override { return CopyOut(helpFile_, out); }
  HRESULT GetHelpContext(DWORD* out) override {
    if (!out) return E_POINTER;
    *out = helpContext_;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR text) override { return Assign(&source_, text); }
  HRESULT SetDescription(LPOLESTR text) override { return Assign(&description_, text); }
  HRESULT SetHelpFile(LPOLESTR text) override { return Assign(&helpFile_, text); }
  HRESULT SetHelpContext(DWORD context) override {
    helpContext_ = context;
    return S_OK;
  }

 private:
  static HRESULT CopyOut(const Bstr& value, BSTR* out) {
    if (!out) return E_POINTER;
    return Guarded([&] {
      *out = value.Copy();
      return S_OK;
    });
  }
  // A null text clears the field. A BSTR with an embedded zero is taken up to that zero.
  static HRESULT Assign(Bstr* field, LPOLESTR text) {
    // Texts handed to the record are plain terminated strings; a BSTR passes as one.
    return Guarded([&] {
      *field = text ? Bstr(std::u16string_view(text)) : Bstr();
      return S_OK;
    });
  }

  GUID guid_ = GUID_NULL;
  Bstr source_;
  Bstr description_;
  Bstr helpFile_;
  DWORD helpContext_ = 0;
};

// The record of each thread, held in a holder the slot deletes when the thread ends.
struct ThreadRecord {
  ComPtr<IErrorInfo> record;
};
ThreadSlot<ThreadRecord> t_record;

}  // namespace
}  // namespace cvplat

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
  if (!pperrinfo) return E_POINTER;
  return cvplat::CreateObject<cvplat::ErrorRecord>(nullptr, IID_ICreateErrorInfo,
                                                   reinterpret_cast<void**>(pperrinfo));
}

// The holder is made when the thread stores its first record and is kept afterwards; later calls
// replace the pointer inside it. A null record clears the thread's error without making a holder.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
  if (dwReserved != 0) return E_INVALIDARG;
  cvplat::ThreadRecord* held = cvplat::t_record.get();
  if (!held) {
    if (!perrinfo) return S_OK;  // nothing to forget
    held = new (std::nothrow) cvplat::ThreadRecord;
    if (!held) return E_OUTOFMEMORY;
    if (!cvplat::t_record.set(held)) {
      // The slot has not taken the holder over, so it would leak if it were not deleted here.
      delete held;
      return E_OUTOFMEMORY;
    }
  }
  held->record = perrinfo;
  return S_OK;
}

// Reading takes the record away: detach passes the thread's reference to the caller and leaves the
// holder empty, so a second call gives S_FALSE until another record is set. FillException in the
// dispatch code therefore uses the record up when it copies the source and description.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
  if (dwReserved != 0) return E_INVALIDARG;
  if (!pperrinfo) return E_POINTER;
  cvplat::ThreadRecord* held = cvplat::t_record.get();
  *pperrinfo = held ? held->record.detach() : nullptr;
  return *pperrinfo ? S_OK : S_FALSE;
}
