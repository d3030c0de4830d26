// The parts of a converted descriptor. Queries on a pointer that is not a descriptor fail
// instead of reading it.
#include <platform/last_error.h>

#include "security_descriptor.h"

using cvplat::security_detail::FindDescriptor;
using cvplat::security_detail::SecurityDescriptor;

namespace {

// Hands out the control bits of a converted descriptor and pointers to its parts. Each getter
// first goes through Lookup, which sets the last error for an unknown pointer, and then checks its
// output pointers before writing to any of them. The DACL, owner and group results point into the
// descriptor itself, so they end with it at LocalFree and are not released separately.
SecurityDescriptor* Lookup(PSECURITY_DESCRIPTOR pointer) {
  SecurityDescriptor* descriptor = FindDescriptor(pointer);
  if (descriptor == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
  return descriptor;
}

}  // namespace

// For "D:P" the control value is SE_SELF_RELATIVE, SE_DACL_PROTECTED and SE_DACL_PRESENT combined.
// The revision is a constant because the conversion accepts no other.
BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                  SECURITY_DESCRIPTOR_CONTROL* pControl, DWORD* lpdwRevision) {
  SecurityDescriptor* descriptor = Lookup(pSecurityDescriptor);
  if (descriptor == nullptr || pControl == nullptr || lpdwRevision == nullptr) return FALSE;
  *pControl = descriptor->control;
  *lpdwRevision = SDDL_REVISION_1;
  return TRUE;
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL* lpbDaclPresent,
                               PACL* pDacl, BOOL* lpbDaclDefaulted) {
  SecurityDescriptor* descriptor = Lookup(pSecurityDescriptor);
  if (descriptor == nullptr || lpbDaclPresent == nullptr || pDacl == nullptr ||
      lpbDaclDefaulted == nullptr) {
    return FALSE;
  }
  // The flag decides, not the number of entries: an empty list still yields a non-null pointer.
  // SetNamedSecurityInfoA depends on this difference, as it refuses a null DACL but accepts an
  // empty one.
  const bool present = (descriptor->control & SE_DACL_PRESENT) != 0;
  *lpbDaclPresent = present ? TRUE : FALSE;
  *pDacl = present ? &descriptor->dacl : nullptr;
  *lpbDaclDefaulted = (descriptor->control & SE_DACL_DEFAULTED) != 0 ? TRUE : FALSE;
  return TRUE;
}

BOOL GetSecurityDescriptorSacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL* lpbSaclPresent,
                               PACL* pSacl, BOOL* lpbSaclDefaulted) {
  SecurityDescriptor* descriptor = Lookup(pSecurityDescriptor);
  if (descriptor == nullptr || lpbSaclPresent == nullptr || pSacl == nullptr ||
      lpbSaclDefaulted == nullptr) {
    return FALSE;
  }
  // The parser never accepts a system access list.
  *lpbSaclPresent = FALSE;
  *pSacl = nullptr;
  *lpbSaclDefaulted = FALSE;
  return TRUE;
}

// A descriptor without an owner still gives TRUE, with *pOwner null, so callers must test the
// pointer as well as the result.
BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID* pOwner,
                                BOOL* lpbOwnerDefaulted) {
  SecurityDescriptor* descriptor = Lookup(pSecurityDescriptor);
  if (descriptor == nullptr || pOwner == nullptr || lpbOwnerDefaulted == nullptr) return FALSE;
  *pOwner = descriptor->hasOwner ? &descriptor->owner : nullptr;
  *lpbOwnerDefaulted = FALSE;
  return TRUE;
}

// Works as the owner query does: a missing "G:" section is reported through a null *pGroup, not
// through a failure.
BOOL GetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSID* pGroup,
                                BOOL* lpbGroupDefaulted) {
  SecurityDescriptor* descriptor = Lookup(pSecurityDescriptor);
  if (descriptor == nullptr || pGroup == nullptr || lpbGroupDefaulted == nullptr) return FALSE;
  *pGroup = descriptor->hasGroup ? &descriptor->group : nullptr;
  *lpbGroupDefaulted = FALSE;
  return TRUE;
}
