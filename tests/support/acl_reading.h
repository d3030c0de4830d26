// Reads a file's access or default ACL as getfacl would print its entries.
#pragma once

#include <acl/libacl.h>
#include <sys/acl.h>

#include <string>

namespace testing_support {

// One entry a line ("user::rwx", "group:users:r-x", ...); empty when the list has no entries;
// "unreadable" when it cannot be read.
inline std::string AclText(const std::string& path, acl_type_t type) {
  acl_t acl = acl_get_file(path.c_str(), type);
  if (acl == nullptr) return "unreadable";
  std::string text;
  if (acl_entries(acl) > 0) {
    char* printed = acl_to_text(acl, nullptr);
    if (printed != nullptr) text = printed;
    acl_free(printed);
  }
  acl_free(acl);
  return text;
}

inline std::string AccessAcl(const std::string& path) { return AclText(path, ACL_TYPE_ACCESS); }
inline std::string DefaultAcl(const std::string& path) { return AclText(path, ACL_TYPE_DEFAULT); }

}  // namespace testing_support
