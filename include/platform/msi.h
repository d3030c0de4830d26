// The installer session: packages, properties, records, views, messages and handles, with the
// Win32 names, values and buffer rules.
//
// A package is a folder of table files in the installer's text archive format (`.idt`): line 1
// the column names, line 2 the column types (`s72`, `S255`, `l0`, `i2`, ...; upper case means
// nullable), line 3 the table name followed by its key columns, then one tab-separated row a
// line. The `Property` table gives a session its initial properties. Temporary rows live in
// memory only and disappear with the last handle on the package.
//
// Text buffers follow the platform's rule: the caller passes the buffer size in characters
// including the terminator; on return the count is the length without the terminator. When the
// text does not fit, as much as fits is written (terminated), the needed length is returned and
// the result is ERROR_MORE_DATA. A null buffer with a count asks for the length only.
#pragma once

#include <platform/types.h>

using MSIHANDLE = DWORD;

// Results (Win32 error codes).
inline constexpr UINT ERROR_BAD_QUERY_SYNTAX = 1615;
inline constexpr UINT ERROR_INSTALL_PACKAGE_OPEN_FAILED = 1619;
inline constexpr UINT ERROR_INSTALL_PACKAGE_INVALID = 1620;
inline constexpr UINT ERROR_FUNCTION_FAILED = 1627;

enum INSTALLMESSAGE : DWORD {
  INSTALLMESSAGE_FATALEXIT = 0x00000000,
  INSTALLMESSAGE_ERROR = 0x01000000,
  INSTALLMESSAGE_WARNING = 0x02000000,
  INSTALLMESSAGE_USER = 0x03000000,
  INSTALLMESSAGE_INFO = 0x04000000,
};

// Log modes are one bit per message kind: 1 << (message >> 24).
inline constexpr DWORD INSTALLLOGMODE_FATALEXIT = 1u << (INSTALLMESSAGE_FATALEXIT >> 24);
inline constexpr DWORD INSTALLLOGMODE_ERROR = 1u << (INSTALLMESSAGE_ERROR >> 24);
inline constexpr DWORD INSTALLLOGMODE_WARNING = 1u << (INSTALLMESSAGE_WARNING >> 24);
inline constexpr DWORD INSTALLLOGMODE_USER = 1u << (INSTALLMESSAGE_USER >> 24);
inline constexpr DWORD INSTALLLOGMODE_INFO = 1u << (INSTALLMESSAGE_INFO >> 24);
// Without this attribute enabling a log starts the file afresh.
inline constexpr DWORD INSTALLLOGATTRIBUTES_APPEND = 0x1;
inline constexpr DWORD INSTALLLOGATTRIBUTES_FLUSHEACHLINE = 0x2;

enum MSIMODIFY : int {
  MSIMODIFY_SEEK = -1,
  MSIMODIFY_REFRESH = 0,
  MSIMODIFY_INSERT = 1,
  MSIMODIFY_UPDATE = 2,
  MSIMODIFY_ASSIGN = 3,
  MSIMODIFY_REPLACE = 4,
  MSIMODIFY_MERGE = 5,
  MSIMODIFY_DELETE = 6,
  MSIMODIFY_INSERT_TEMPORARY = 7,
  MSIMODIFY_VALIDATE = 8,
  MSIMODIFY_VALIDATE_NEW = 9,
  MSIMODIFY_VALIDATE_FIELD = 10,
  MSIMODIFY_VALIDATE_DELETE = 11,
};

// Opens the package folder as an installer session whose properties start as its Property table.
UINT MsiOpenPackageA(LPCSTR szPackagePath, MSIHANDLE* hProduct);

// A property that is not set reads as the empty string; setting an empty or null value removes it.
UINT MsiGetPropertyA(MSIHANDLE hInstall, LPCSTR szName, LPSTR szValueBuf, DWORD* pcchValueBuf);
UINT MsiSetPropertyA(MSIHANDLE hInstall, LPCSTR szName, LPCSTR szValue);

// Records hold fields 0..cParams; all start null. Field 0 is the message template.
MSIHANDLE MsiCreateRecord(UINT cParams);
UINT MsiRecordGetFieldCount(MSIHANDLE hRecord);
UINT MsiRecordSetStringA(MSIHANDLE hRecord, UINT iField, LPCSTR szValue);
UINT MsiRecordGetStringA(MSIHANDLE hRecord, UINT iField, LPSTR szValueBuf, DWORD* pcchValueBuf);

// Information messages go to the log enabled with MsiEnableLogA, one line each: the record's
// field 0 with the [1], [2], ... placeholders replaced by those fields. Returns -1 for a bad handle.
int MsiProcessMessage(MSIHANDLE hInstall, INSTALLMESSAGE eMessageType, MSIHANDLE hRecord);
// Process-wide; MsiEnableLogA(0, nullptr, 0) ends logging.
UINT MsiEnableLogA(DWORD dwLogMode, LPCSTR szLogFile, DWORD dwLogAttributes);

// Database and views: "SELECT * FROM T" and "SELECT DISTINCT * FROM T" only.
MSIHANDLE MsiGetActiveDatabase(MSIHANDLE hInstall);
UINT MsiDatabaseOpenViewA(MSIHANDLE hDatabase, LPCSTR szQuery, MSIHANDLE* phView);
UINT MsiViewExecute(MSIHANDLE hView, MSIHANDLE hRecord);
UINT MsiViewFetch(MSIHANDLE hView, MSIHANDLE* phRecord);
// Only MSIMODIFY_INSERT_TEMPORARY is supported; the package on disk is never changed.
UINT MsiViewModify(MSIHANDLE hView, MSIMODIFY eModifyMode, MSIHANDLE hRecord);
UINT MsiViewClose(MSIHANDLE hView);

UINT MsiCloseHandle(MSIHANDLE hAny);
// Closes every handle the calling thread still holds and returns how many there were.
UINT MsiCloseAllHandles();
