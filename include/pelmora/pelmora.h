// The installer actions of libpelmora. Each takes the installer session handle and returns 0:
// a failure is logged or passed over, never allowed to stop the installation.
//
//   ZelPathsGetProperties    publishes the folders and shared-component versions of an earlier
//                            installation as installer properties (an immediate action)
//   ZelDirPermissionsUnlock  gives Authenticated Users full access to each folder listed in
//                            CustomActionData (";"-separated), inherited by everything below
//   ZelDirPermissionsLock    takes that access away again
#pragma once

#include <platform/msi.h>

extern "C" {
UINT ZelPathsGetProperties(MSIHANDLE hInstall);
UINT ZelDirPermissionsLock(MSIHANDLE hInstall);
UINT ZelDirPermissionsUnlock(MSIHANDLE hInstall);
}
