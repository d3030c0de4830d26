// The process questions the platform answers. "Is this 64-bit Windows" comes from the
// environment variable CORVANE_WOW64 ("0" answers no; unset or anything else answers yes), read
// once when the platform library loads, so one process always gets one answer.
#pragma once

#include <platform/types.h>

using HANDLE = void*;

// A pseudo handle that stands for the calling process.
HANDLE GetCurrentProcess();
// TRUE with *Wow64Process set when hProcess is the current process; FALSE otherwise.
BOOL IsWow64Process(HANDLE hProcess, BOOL* Wow64Process);
