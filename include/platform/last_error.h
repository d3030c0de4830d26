// The calling thread's last-error code, set by the platform calls that report failure as FALSE.
#pragma once

#include <platform/types.h>

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);
