// Session properties: names are case-sensitive; an unset property reads as the empty string.
#include <platform/installer_session_contents.h>

#include "msi_objects.h"

using namespace cvplat::msi_detail;

// The lock stays held until CopyOut returns, because found->second refers into the session's map
// and a concurrent MsiSetPropertyA could erase that entry.
UINT MsiGetPropertyA(MSIHANDLE hInstall, LPCSTR szName, LPSTR szValueBuf, DWORD* pcchValueBuf) {
  if (szName == nullptr || (szValueBuf != nullptr && pcchValueBuf == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  std::lock_guard<std::mutex> guard(StateLock());
  const std::shared_ptr<Session> session = Find<Session>(hInstall);
  if (!session) return ERROR_INVALID_HANDLE;
  const auto found = session->properties.find(szName);
  // A named string makes both arms of the conditional lvalues, so a set property is passed on
  // without a temporary copy.
  static const std::string kUnset;
  return CopyOut(found == session->properties.end() ? kUnset : found->second, szValueBuf,
                 pcchValueBuf);
}

UINT MsiSetPropertyA(MSIHANDLE hInstall, LPCSTR szName, LPCSTR szValue) {
  if (szName == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> guard(StateLock());
  const std::shared_ptr<Session> session = Find<Session>(hInstall);
  if (!session) return ERROR_INVALID_HANDLE;
  // Checked after the handle, so a bad handle with an empty name reports ERROR_INVALID_HANDLE.
  if (*szName == '\0') return ERROR_FUNCTION_FAILED;
  // Clearing removes the entry instead of storing an empty text; erasing a name that was not set
  // still succeeds.
  if (szValue == nullptr || *szValue == '\0') {
    session->properties.erase(szName);
  } else {
    session->properties[szName] = szValue;
  }
  return ERROR_SUCCESS;
}

namespace cvplat {

// Returns a copy taken under the lock; an unknown handle gives an empty map, just like a session
// without properties.
std::map<std::string, std::string> MsiSessionProperties(MSIHANDLE session) {
  std::lock_guard<std::mutex> guard(StateLock());
  const std::shared_ptr<Session> found = Find<Session>(session);
  return found ? found->properties : std::map<std::string, std::string>();
}

std::vector<MsiTemporaryRow> MsiSessionTemporaryRows(MSIHANDLE session) {
  std::lock_guard<std::mutex> guard(StateLock());
  const std::shared_ptr<Session> found = Find<Session>(session);
  std::vector<MsiTemporaryRow> rows;
  if (!found) return rows;
  std::map<std::string, std::size_t> seen;  // rows of each table taken so far
  // temporaryOrder holds one table name per inserted row, so the order A, B, A yields A's row 0,
  // B's row 0, then A's row 1.
  for (const std::string& table : found->database->temporaryOrder) {
    const Table& source = found->database->tables.at(table);
    rows.push_back({table, source.temporaryRows.at(seen[table]++)});
  }
  return rows;
}

}  // namespace cvplat
