// What a PSECURITY_DESCRIPTOR, PACL and PSID point to inside this platform.
#pragma once

#include <platform/security.h>

#include <string>
#include <vector>

namespace cvplat::security_detail {

struct Sid {
  std::string text;  // "S-1-5-11"
};

struct Ace {
  BYTE type = ACCESS_ALLOWED_ACE_TYPE;
  BYTE flags = 0;
  DWORD mask = 0;
  Sid sid;
};

}  // namespace cvplat::security_detail

struct ACL {
  std::vector<cvplat::security_detail::Ace> aces;
};

namespace cvplat::security_detail {

inline constexpr char kAuthenticatedUsers[] = "S-1-5-11";

struct SecurityDescriptor {
  SECURITY_DESCRIPTOR_CONTROL control = SE_SELF_RELATIVE;
  bool hasOwner = false;
  bool hasGroup = false;
  Sid owner;
  Sid group;
  ACL dacl;
};

// The descriptor behind a pointer handed out by the conversion, or null for anything else.
SecurityDescriptor* FindDescriptor(PSECURITY_DESCRIPTOR pointer);

}  // namespace cvplat::security_detail
