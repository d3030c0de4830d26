/*
 * Turns failed HRESULTs into exceptions and texts: TakeRefusal takes the COM error record off the
 * thread, and Check and TakeFailureDescription build on it, so a second call for the same failure
 * finds only the status.
 */
#include "tools/corvane/failure.h"

#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <cstdio>

namespace corvane_cli {

StoreRefusal TakeRefusal(HRESULT hr) {
  StoreRefusal refusal{hr, {}, {}};
  cvplat::ComPtr<IErrorInfo> info;
  // GetErrorInfo returns S_FALSE when there is no record, which SUCCEEDED would let through.
  if (GetErrorInfo(0, info.put()) == S_OK && info) {
    cvplat::Bstr description, source;
    if (SUCCEEDED(info->GetDescription(description.put()))) refusal.description = description.utf8();
    if (SUCCEEDED(info->GetSource(source.put()))) refusal.source = source.utf8();
  }
  if (refusal.description.empty()) {
    char code[32];
    std::snprintf(code, sizeof code, "failed with status 0x%08X", static_cast<unsigned>(hr));
    refusal.description = code;
  }
  return refusal;
}

std::string TakeFailureDescription(HRESULT hr) { return TakeRefusal(hr).description; }

void DiscardFailure() {
  cvplat::ComPtr<IErrorInfo> info;
  GetErrorInfo(0, info.put());
}

void Check(HRESULT hr, const std::string& context) {
  // Returns before touching the error record; S_FALSE counts as success too.
  if (SUCCEEDED(hr)) return;
  StoreRefusal refusal = TakeRefusal(hr);
  std::string message(context);
  message.append(":\n").append(refusal.description);
  throw CommandFailure(std::move(message), std::move(refusal));
}

}  // namespace corvane_cli
