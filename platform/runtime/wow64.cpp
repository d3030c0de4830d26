// IsWow64Process: the machine's bitness as this platform reports it (see process.h).
#include <platform/last_error.h>
#include <platform/process.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool ReadWow64Answer() {
  const char* value = std::getenv("CORVANE_WOW64");
  return value == nullptr || std::strcmp(value, "0") != 0;
}

// Read while the library loads; later changes to the environment are not seen.
const bool kIsWow64 = ReadWow64Answer();

HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

}  // namespace

HANDLE GetCurrentProcess() { return kCurrentProcess; }

BOOL IsWow64Process(HANDLE hProcess, BOOL* Wow64Process) {
  if (hProcess != kCurrentProcess || Wow64Process == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *Wow64Process = kIsWow64 ? TRUE : FALSE;
  return TRUE;
}
