/*
 * Builds COM error records and puts them on the calling thread, so that a client which receives a
 * failing HRESULT can also read a source and a text for it. A reporting function creates its blank
 * record first, then gathers the text from the message table, from a record left by a lower layer
 * or from its caller, and installs the result. The thread has a single slot for such records, so a
 * lower layer's text has to be taken out before the new record replaces it.
 */
#include "reporting/error_reporting.h"

#include "reporting/message_table.h"

#include <corvane/corvane.h>
#include <platform/bstr_string.h>
#include <platform/com_ptr.h>
#include <platform/errorinfo.h>
#include <platform/message_format.h>
#include <platform/runtime.h>
#include <platform/text.h>

#include <array>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace corvane {
namespace {

using cvplat::Bstr;
using cvplat::ComPtr;

constexpr std::string_view kFallbackSource = "Corvane";

// The class's versioned ProgID when the class is registered.
std::optional<std::u16string> ProgIdOf(REFCLSID cls) {
  LPOLESTR progId = nullptr;
  // A class without a ProgID gives nothing; callers then use the fallback name in the text and
  // leave the record's source unset.
  if (FAILED(ProgIDFromCLSID(cls, &progId)) || !progId) return std::nullopt;
  // Freed however the copy ends: it may run out of memory.
  const std::unique_ptr<OLECHAR, decltype(&CoTaskMemFree)> owned(progId, &CoTaskMemFree);
  return std::u16string(owned.get());
}

// The formatted table text, or nothing when the code has no entry.
std::optional<std::u16string> Format(HRESULT code, const std::array<std::string, 3>& inserts) {
  // An empty pattern marks a code without an entry. The caller decides what that means:
  // ReportError and ReportLoadError write a general sentence, ReportWrappedError installs nothing.
  const std::string_view pattern = MessageText(code);
  if (pattern.empty()) return std::nullopt;
  return cvplat::ToUtf16(cvplat::FormatMessageText(pattern, inserts));
}

// The record on the thread, taken off it; its description when it has one.
std::optional<Bstr> TakeThreadDescription() {
  ComPtr<IErrorInfo> previous;
  // GetErrorInfo clears the thread's slot and answers S_FALSE when it was empty, which SUCCEEDED
  // would accept, hence the comparison with S_OK.
  if (GetErrorInfo(0, previous.put()) != S_OK || !previous) return std::nullopt;
  Bstr description;
  if (FAILED(previous->GetDescription(description.put()))) return std::nullopt;
  return description;
}

// A null result means that no record could be created; callers then return their code and leave
// the thread's slot as it was.
ComPtr<ICreateErrorInfo> NewRecord() {
  ComPtr<ICreateErrorInfo> record;
  if (FAILED(CreateErrorInfo(record.put()))) record.reset();
  return record;
}

void Install(const ComPtr<ICreateErrorInfo>& record, const std::u16string& source,
             const std::u16string& description) {
  if (!source.empty()) record->SetSource(const_cast<LPOLESTR>(source.c_str()));
  record->SetDescription(const_cast<LPOLESTR>(description.c_str()));
  // The slot takes its own reference, so the temporary interface pointer may be released at the
  // end of this statement.
  SetErrorInfo(0, record.As<IErrorInfo>().get());
}

std::string Narrow(std::u16string_view text) { return cvplat::ToUtf8(text); }

}  // namespace

HRESULT ReportError(REFCLSID reportingClass, HRESULT code, std::u16string_view operation,
                    std::u16string_view detail) {
  try {
    ComPtr<ICreateErrorInfo> record = NewRecord();
    if (!record) return code;
    const std::optional<std::u16string> progId = ProgIdOf(reportingClass);
    const std::string first = progId ? Narrow(*progId) : std::string(kFallbackSource);
    // For E_ZELCONFIG_INVALID_POINTER, operation "GetSession" and a class without a ProgID, the
    // text starts "Corvane: GetSession failed.  Invalid pointer."
    std::optional<std::u16string> description =
        Format(code, {first, Narrow(operation), Narrow(detail)});
    if (!description) {
      description = cvplat::ToUtf16(first) + u": " + std::u16string(operation) +
                    u" failed.  Unexpected error.";
    }
    Install(record, progId.value_or(u""), *description);
    return code;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ReportWrappedError(std::u16string_view operation, HRESULT code) {
  try {
    ComPtr<ICreateErrorInfo> record = NewRecord();
    if (!record) return code;
    const std::optional<std::u16string> progId = ProgIdOf(CLSID_ZelConfigStore);
    // Has to run before Install, which would overwrite the inner record.
    const std::optional<Bstr> inner = TakeThreadDescription();
    const std::string first = progId ? Narrow(*progId) : std::string(kFallbackSource);
    const std::optional<std::u16string> description =
        Format(code, {first, Narrow(operation), inner ? inner->utf8() : std::string()});
    // Without a table entry the thread ends up with no record, because the inner one has already
    // been taken off.
    if (description) Install(record, progId.value_or(u""), *description);
    return code;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ReportLoadError(REFCLSID reportingClass, HRESULT code, std::u16string_view typeName,
                        LONG referenceId) {
  try {
    ComPtr<ICreateErrorInfo> record = NewRecord();
    if (!record) return code;
    // The innermost text wins and is installed without a source. A missing or empty one falls
    // through to the composed message below.
    if (const std::optional<Bstr> inner = TakeThreadDescription(); inner && !inner->empty()) {
      Install(record, u"", std::u16string(inner->view()));
      return code;
    }
    const std::optional<std::u16string> progId = ProgIdOf(reportingClass);
    const std::string first = progId ? Narrow(*progId) : std::string(kFallbackSource);
    std::optional<std::u16string> description =
        Format(code, {first, Narrow(typeName), std::to_string(referenceId)});
    if (!description) {
      description = u"Unexpected error when loading the " + std::u16string(typeName) + u" object.";
    }
    Install(record, progId.value_or(u""), *description);
    return code;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ReportCause(REFCLSID reportingClass, HRESULT code, std::u16string_view description) {
  try {
    ComPtr<ICreateErrorInfo> record = NewRecord();
    if (record) Install(record, ProgIdOf(reportingClass).value_or(u""), std::u16string(description));
    return code;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void DiscardErrorRecord() {
  cvplat::ComPtr<IErrorInfo> record;
  GetErrorInfo(0, record.put());
}

}  // namespace corvane
