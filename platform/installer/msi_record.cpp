// Records: fields 0..count, each null or a text. Setting an empty text makes the field null.
#include "msi_objects.h"

using namespace cvplat::msi_detail;

namespace {
constexpr UINT kMostFields = 65535;
}

MSIHANDLE MsiCreateRecord(UINT cParams) {
  if (cParams > kMostFields) return 0;
  auto record = std::make_shared<Record>();
  // One slot more than asked for, because field 0 exists besides the counted ones: cParams 3 gives
  // indexes 0 to 3, and MsiRecordGetFieldCount answers 4 - 1 = 3.
  record->fields.resize(static_cast<std::size_t>(cParams) + 1);
  // Locked only now, so building a record of up to 65536 fields does not hold up other callers.
  std::lock_guard<std::mutex> guard(StateLock());
  return NewHandle(std::move(record));
}

UINT MsiRecordGetFieldCount(MSIHANDLE hRecord) {
  std::lock_guard<std::mutex> guard(StateLock());
  const std::shared_ptr<Record> record = Find<Record>(hRecord);
  // The platform answers -1 (as unsigned) for a handle that is not a record.
  return record ? static_cast<UINT>(record->fields.size() - 1) : static_cast<UINT>(-1);
}

UINT MsiRecordSetStringA(MSIHANDLE hRecord, UINT iField, LPCSTR szValue) {
  std::lock_guard<std::mutex> guard(StateLock());
  const std::shared_ptr<Record> record = Find<Record>(hRecord);
  if (!record) return ERROR_INVALID_HANDLE;
  // The index equal to the field count is still valid. Setting a field does not grow the record,
  // so its size stays as created.
  if (iField >= record->fields.size()) return ERROR_INVALID_PARAMETER;
  if (szValue == nullptr || *szValue == '\0') {
    record->fields[iField].reset();
  } else {
    record->fields[iField] = szValue;
  }
  return ERROR_SUCCESS;
}

UINT MsiRecordGetStringA(MSIHANDLE hRecord, UINT iField, LPSTR szValueBuf, DWORD* pcchValueBuf) {
  if (szValueBuf != nullptr && pcchValueBuf == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(StateLock());
  const std::shared_ptr<Record> record = Find<Record>(hRecord);
  if (!record) return ERROR_INVALID_HANDLE;
  if (iField >= record->fields.size()) return ERROR_INVALID_PARAMETER;
  // A null field reads as the empty text with a success status, so callers cannot tell the two
  // apart.
  static const std::string kNull;
  const Field& field = record->fields[iField];
  return CopyOut(field ? *field : kNull, szValueBuf, pcchValueBuf);
}
