/*
 * Wraps the installer's property and Directory table calls for the custom action. Property reads
 * and writes end in LogInfo, which sends one information message per call, so the installer log
 * shows each name with its value or its failure. Failures never throw from a status code: a read
 * returns false, a write only logs, and a directory that cannot be added is passed over silently.
 */
#include "installer/session_access.h"

#include <vector>

#include "installer/msi_handle.h"

namespace pelmora {

void LogInfo(MSIHANDLE session, const std::string& text) {
  MsiHandle record(MsiCreateRecord(8));
  std::string line = "ZelPaths: ";
  line.append(text);
  // Field 0 of an installer record holds the message text itself.
  MsiRecordSetStringA(record.get(), 0, line.c_str());
  MsiProcessMessage(session, INSTALLMESSAGE_INFO, record.get());
}

bool GetInstallerProperty(MSIHANDLE session, const std::string& name, std::string* value) {
  std::vector<char> buffer(kPropertyBufferSize, '\0');
  DWORD size = kPropertyBufferSize;
  // A value of 260 characters or more does not fit with its terminator, so it takes this failure
  // path.
  if (MsiGetPropertyA(session, name.c_str(), buffer.data(), &size) != ERROR_SUCCESS) {
    std::string line = "GetProperty FAILED: Property name is ";
    LogInfo(session, line.append(name));
    return false;
  }
  // The installer reports success with an empty text for a property that was never set, so
  // emptiness is the only sign of "not found".
  if (buffer[0] == '\0') {
    std::string line = "Property ";
    LogInfo(session, line.append(name).append(" not found. Error is 0"));
    return false;
  }
  *value = buffer.data();
  std::string line = "GetProperty succeeded: Property name is ";
  LogInfo(session, line.append(name).append(" Value is ").append(*value));
  return true;
}

void SetInstallerProperty(MSIHANDLE session, const std::string& name, const std::string& value) {
  const UINT status = MsiSetPropertyA(session, name.c_str(), value.c_str());
  std::string line = status == ERROR_SUCCESS ? "SetProperty succeeded: Property name is "
                                             : "SetProperty FAILED: Property name is ";
  line.append(name).append(" Value is ").append(value);
  if (status != ERROR_SUCCESS) line.append(" Error is ").append(std::to_string(status));
  LogInfo(session, line);
}

void AddTemporaryDirectory(MSIHANDLE session, const std::string& name) {
  MsiHandle database(MsiGetActiveDatabase(session));
  MsiHandle view;
  if (MsiDatabaseOpenViewA(database.get(), "SELECT * FROM Directory", view.out()) !=
      ERROR_SUCCESS) {
    return;
  }
  // The three fields follow the column order of the Directory table: key, parent, default
  // directory.
  MsiHandle record(MsiCreateRecord(3));
  MsiRecordSetStringA(record.get(), 1, name.c_str());
  MsiRecordSetStringA(record.get(), 2, "TARGETDIR");
  MsiRecordSetStringA(record.get(), 3, ".");
  // A row of that name already there refuses the insert; the folder it names stands.
  MsiViewModify(view.get(), MSIMODIFY_INSERT_TEMPORARY, record.get());
}

// "C:/A" becomes "C:/A/", "C:/A/" stays as it is, and an empty text becomes "/".
std::string EnsureTrailingSeparator(std::string text) {
  if (text.empty() || text.back() != '/') text.push_back('/');
  return text;
}

}  // namespace pelmora
