// Length-prefixed wide strings. A null BSTR and an empty BSTR are different values;
// SysStringLen(nullptr) is 0.
#pragma once

#include <platform/types.h>

// C linkage, so that C clients (<platform/platform_c.h>) call the same functions.
extern "C" {
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
// Replaces *target with a copy of text (a null text gives a null BSTR); FALSE when memory runs
// out (*target is then unchanged).
BOOL SysReAllocString(BSTR* target, const OLECHAR* text);
}  // extern "C"
