/*
 * Asks IsWow64Process once, during static initialization, and returns the stored answer; a failed
 * query counts as false.
 */
#include "installer/windows_bitness.h"

#include <platform/process.h>

namespace pelmora {
namespace {

bool AskPlatform() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

const bool kIs64BitWindows = AskPlatform();

}  // namespace

bool Is64BitWindows() { return kIs64BitWindows; }

}  // namespace pelmora
