// Reads (and takes) the calling thread's error record in tests.
#pragma once

#include <platform/bstr_string.h>
#include <platform/com_ptr.h>
#include <platform/errorinfo.h>

#include <string>

namespace testing_support {

struct ErrorRecord {
  bool present = false;
  std::u16string source;
  std::u16string description;
};

inline ErrorRecord TakeErrorRecord() {
  ErrorRecord result;
  cvplat::ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.put()) != S_OK || !info) return result;
  result.present = true;
  cvplat::Bstr source;
  cvplat::Bstr description;
  info->GetSource(source.put());
  info->GetDescription(description.put());
  result.source = std::u16string(source.view());
  result.description = std::u16string(description.view());
  return result;
}

// The description as UTF-8, for readable assertion messages.
inline std::string TakeDescription() {
  cvplat::Bstr text(TakeErrorRecord().description);
  return text.utf8();
}

}  // namespace testing_support
