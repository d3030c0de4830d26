// Per-thread error records: one record per thread, taken and cleared by GetErrorInfo.
#pragma once

#include <platform/interfaces.h>

// C linkage, so that C clients (<platform/platform_c.h>) call the same functions.
extern "C" {
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
// Installs perrinfo (may be null to clear) as the calling thread's record, replacing any other.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Takes the calling thread's record and clears it; S_FALSE and *pperrinfo null when there is none.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
}  // extern "C"
