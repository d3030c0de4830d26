/*
 * Walks a table of the installer package and, for each row, looks for one version of a shared
 * component below the .NET folder it is given. The row supplies both the parts of the path to
 * probe and the names of the session properties that receive the answer. Results leave only
 * through those properties and the log, so a caller gets no error back.
 */
#include "installer/net_shared_components.h"

#include <array>
#include <new>
#include <vector>

#include "installer/file_version_parts.h"
#include "installer/installer_texts.h"
#include "installer/msi_handle.h"
#include "installer/session_access.h"
#include "installer/windows_bitness.h"

namespace pelmora {
namespace {

constexpr char kTable[] = "ZelNetSharedComponentsDetection";
// The size includes the terminator, so a field of up to 254 characters fits.
constexpr DWORD kFieldBufferSize = 255;
constexpr UINT kFieldCount = 6;

// A field that cannot be read, or does not fit, reads as empty.
std::string ReadField(MSIHANDLE record, UINT field) {
  std::vector<char> buffer(kFieldBufferSize, '\0');
  DWORD size = kFieldBufferSize;
  if (MsiRecordGetStringA(record, field, buffer.data(), &size) != ERROR_SUCCESS) return {};
  return buffer.data();
}

// Leaves the property as it was when there is no value, so a default set earlier survives a file
// without version information.
void SetIfNotEmpty(MSIHANDLE session, const std::string& name, const std::string& value) {
  if (!value.empty()) SetInstallerProperty(session, name, value);
}

void ProcessNetSharedComponentsRow(MSIHANDLE session, const std::string& netRoot,
                                   const std::array<std::string, kFieldCount>& f) {
  std::string line = "Processing table row, FxVersion: ";
  line.append(f[0]).append(", RequiredVersion: ").append(f[1]);
  line.append(", SharedComponentsDetectedProperty: ").append(f[2]);
  line.append(", MajorVersionProperty: ").append(f[3]);
  line.append(", MinorVersionProperty: ").append(f[4]);
  line.append(", BuildVersionProperty: ").append(f[5]);
  LogInfo(session, line);

  // netRoot must end with a separator, because the next part is appended directly. With "/net/",
  // f[0] "v4" and f[1] "2.0" on 64-bit Windows, the folder is
  // "/net/Framework64/v4/ZelFoundationSharedComponents 2.0".
  std::string path = netRoot;
  path.append(Is64BitWindows() ? "Framework64/" : "Framework32/").append(f[0]);
  path.append("/ZelFoundationSharedComponents ").append(f[1]);
  path.append("/ZelFoundationSharedComponentsVersion.dll");
  std::string pathLine = "Resource DLL path: ";
  LogInfo(session, pathLine.append(path));

  const bool found = FileExists(path);
  const VersionParts version = found ? ReadFileVersionParts(path) : VersionParts{};
  // Presence alone decides YES or NO. A file whose version cannot be read still gives YES, with
  // the three version properties left untouched.
  SetInstallerProperty(session, f[2], found ? kYes : kNo);
  if (found) {
    SetIfNotEmpty(session, f[3], version.major);
    SetIfNotEmpty(session, f[4], version.minor);
    SetIfNotEmpty(session, f[5], version.build);
  }
}

}  // namespace

void ProcessNetSharedComponentsTable(MSIHANDLE session, const std::string& netRoot) {
  MsiHandle database(MsiGetActiveDatabase(session));
  if (database.get() == 0) return;
  std::string query = "SELECT DISTINCT * FROM ";
  query.append(kTable);
  MsiHandle view;
  // The view must be opened before it can be executed; the short circuit skips the second call
  // when the first fails.
  if (MsiDatabaseOpenViewA(database.get(), query.c_str(), view.out()) != ERROR_SUCCESS ||
      MsiViewExecute(view.get(), 0) != ERROR_SUCCESS) {
    return;  // a package without the table has nothing to detect
  }
  std::string processing = "Processing ";
  LogInfo(session, processing.append(kTable).append(" table."));
  MsiHandle row;
  // Any result other than success ends the loop, be it the end of the rows or an error.
  while (MsiViewFetch(view.get(), row.out()) == ERROR_SUCCESS) {
    // One row that cannot be evaluated (memory ran out) does not stop the others.
    try {
      std::array<std::string, kFieldCount> fields;
      // Record fields count from 1 while the array counts from 0, so column 1 lands in fields[0].
      for (UINT i = 0; i < kFieldCount; ++i) fields[i] = ReadField(row.get(), i + 1);
      ProcessNetSharedComponentsRow(session, netRoot, fields);
    } catch (const std::bad_alloc&) {
    }
    // Reached after a caught exception too, so each record is released before the next fetch.
    row.Close();
  }
  MsiViewClose(view.get());
  std::string finished = "Finished processing ";
  LogInfo(session, finished.append(kTable).append(" table."));
}

}  // namespace pelmora
