/*
 * Turns failed COM calls into CommandFailure, using the error record the platform keeps for each
 * thread.
 */
#include "tools/corvane/failure.h"

#include <platform/bstr_string.h>
#include <platform/com_ptr.h>

#include <cstdio>

namespace corvane_cli {

std::string TakeFailureDescription(HRESULT hr) {
  cvplat::ComPtr<IErrorInfo> info;
  // GetErrorInfo also clears the record, so a second call for the same failure finds only the
  // status code.
  if (GetErrorInfo(0, info.put()) == S_OK && info) {
    cvplat::Bstr description;
    if (SUCCEEDED(info->GetDescription(description.put())) && !description.empty()) return description.utf8();
  }
  char code[32];
  std::snprintf(code, sizeof code, "failed with status 0x%08X", static_cast<unsigned>(hr));
  return code;
}

void DiscardFailure() {
  cvplat::ComPtr<IErrorInfo> info;
  GetErrorInfo(0, info.put());
}

void Check(HRESULT hr, const std::string& context) {
  if (SUCCEEDED(hr)) return;
  std::string message(context);
  message.append(":\n").append(TakeFailureDescription(hr));
  throw CommandFailure(std::move(message));
}

}  // namespace corvane_cli
