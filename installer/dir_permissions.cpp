// ZelDirPermissionsUnlock and ZelDirPermissionsLock: the deferred actions that open the listed
// folders to Authenticated Users and close them again. Failures are silent by design: a folder
// that cannot be changed is left as it was and the others are still processed.
#include <pelmora/pelmora.h>
#include <platform/security.h>

#include <new>
#include <string>
#include <vector>

#include "installer/session_access.h"

namespace pelmora {
namespace {

constexpr char kUnlockDescriptor[] = "D:(A;CIOI;FA;;;AU)";
constexpr char kLockDescriptor[] = "D:(A;CIOI;;;;AU)";

std::vector<std::string> SplitFolderList(const std::string& list) {
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) folders.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

// The parts to apply follow from what the descriptor holds and its control flags.
SECURITY_INFORMATION PartsToApply(PSECURITY_DESCRIPTOR descriptor,
                                  SECURITY_DESCRIPTOR_CONTROL control, PACL* dacl, PACL* sacl,
                                  PSID* owner, PSID* group) {
  SECURITY_INFORMATION parts = 0;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  if ((control & SE_DACL_PRESENT) != 0 &&
      GetSecurityDescriptorDacl(descriptor, &present, dacl, &defaulted) && present) {
    parts |= DACL_SECURITY_INFORMATION;
    if ((control & SE_DACL_AUTO_INHERITED) != 0) parts |= UNPROTECTED_DACL_SECURITY_INFORMATION;
    if ((control & SE_DACL_PROTECTED) != 0) parts |= PROTECTED_DACL_SECURITY_INFORMATION;
  }
  if ((control & SE_SACL_PRESENT) != 0 &&
      GetSecurityDescriptorSacl(descriptor, &present, sacl, &defaulted) && present) {
    parts |= SACL_SECURITY_INFORMATION;
    if ((control & SE_SACL_AUTO_INHERITED) != 0) parts |= UNPROTECTED_SACL_SECURITY_INFORMATION;
    if ((control & SE_SACL_PROTECTED) != 0) parts |= PROTECTED_SACL_SECURITY_INFORMATION;
  }
  if (GetSecurityDescriptorOwner(descriptor, owner, &defaulted) && *owner != nullptr) {
    parts |= OWNER_SECURITY_INFORMATION;
  }
  if (GetSecurityDescriptorGroup(descriptor, group, &defaulted) && *group != nullptr) {
    parts |= GROUP_SECURITY_INFORMATION;
  }
  return parts;
}

void ApplyDescriptor(const std::string& folder, const char* text) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(text, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    PACL dacl = nullptr;
    PACL sacl = nullptr;
    PSID owner = nullptr;
    PSID group = nullptr;
    const SECURITY_INFORMATION parts =
        PartsToApply(descriptor, control, &dacl, &sacl, &owner, &group);
    std::string name = folder;  // the call takes a writable name
    SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT, parts, owner, group, dacl, sacl);
  }
  LocalFree(descriptor);
}

void SetDirPermissions(MSIHANDLE session, bool lock) {
  std::vector<char> buffer(kPropertyBufferSize, '\0');
  DWORD size = kPropertyBufferSize;
  // A list too long for the buffer is not read at all.
  if (MsiGetPropertyA(session, "CustomActionData", buffer.data(), &size) != ERROR_SUCCESS ||
      buffer[0] == '\0') {
    return;
  }
  for (const std::string& folder : SplitFolderList(buffer.data())) {
    ApplyDescriptor(folder, lock ? kLockDescriptor : kUnlockDescriptor);
  }
}

UINT Run(MSIHANDLE session, bool lock) {
  try {
    SetDirPermissions(session, lock);
  } catch (const std::bad_alloc&) {
  }
  return 0;
}

}  // namespace
}  // namespace pelmora

extern "C" UINT ZelDirPermissionsLock(MSIHANDLE hInstall) { return pelmora::Run(hInstall, true); }

extern "C" UINT ZelDirPermissionsUnlock(MSIHANDLE hInstall) {
  return pelmora::Run(hInstall, false);
}
