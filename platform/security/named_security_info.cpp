// SetNamedSecurityInfoA on files: a DACL applied as POSIX access control lists (security.h).
//
// Everything is reached through file descriptors opened with O_NOFOLLOW below the named object,
// so a symbolic link in the tree (or one swapped in while we walk) never carries the change to
// something outside it. ACLs are read and written through /proc/self/fd, which names exactly the
// object a descriptor holds.
#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "security_descriptor.h"

namespace cvplat::security_detail {
namespace {

constexpr char kDefaultAuthenticatedUsersGroup[] = "users";

struct Grant {
  gid_t group;
  acl_perm_t permissions;  // ACL_READ | ACL_WRITE | ACL_EXECUTE
  bool inherited;          // container and object inherit
};

DWORD FromErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return 3;  // ERROR_PATH_NOT_FOUND
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOTSUP:
      return ERROR_NOT_SUPPORTED;
    case ENOMEM:
      return ERROR_OUTOFMEMORY;
    default:
      return 31;  // ERROR_GEN_FAILURE
  }
}

acl_perm_t PermissionsOf(DWORD mask) {
  if ((mask & (GENERIC_ALL | FILE_ALL_ACCESS)) == GENERIC_ALL ||
      (mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS) {
    return ACL_READ | ACL_WRITE | ACL_EXECUTE;
  }
  acl_perm_t permissions = 0;
  if ((mask & (FILE_READ_DATA | GENERIC_READ)) != 0) permissions |= ACL_READ;
  if ((mask & (FILE_WRITE_DATA | GENERIC_WRITE)) != 0) permissions |= ACL_WRITE;
  if ((mask & (FILE_EXECUTE | GENERIC_EXECUTE)) != 0) permissions |= ACL_EXECUTE;
  return permissions;
}

bool GroupOfAuthenticatedUsers(gid_t* group) {
  const char* name = std::getenv("CORVANE_AUTHENTICATED_USERS_GROUP");
  if (name == nullptr || *name == '\0') name = kDefaultAuthenticatedUsersGroup;
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrnam_r(name, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return false;
  }
  *group = found->gr_gid;
  return true;
}

// The DACL as group entries; several entries for one group add up, as allow entries do.
DWORD GrantsOf(const ACL& dacl, std::vector<Grant>* grants) {
  for (const Ace& ace : dacl.aces) {
    if (ace.type != ACCESS_ALLOWED_ACE_TYPE) return ERROR_NOT_SUPPORTED;
    if (ace.sid.text != kAuthenticatedUsers) return ERROR_NONE_MAPPED;
    gid_t group = 0;
    if (!GroupOfAuthenticatedUsers(&group)) return ERROR_NONE_MAPPED;
    const bool inherited = ace.flags != 0;
    bool merged = false;
    for (Grant& grant : *grants) {
      if (grant.group == group && grant.inherited == inherited) {
        grant.permissions |= PermissionsOf(ace.mask);
        merged = true;
      }
    }
    if (!merged) grants->push_back({group, PermissionsOf(ace.mask), inherited});
  }
  return ERROR_SUCCESS;
}

class Acl {
 public:
  explicit Acl(acl_t acl = nullptr) : acl_(acl) {}
  ~Acl() {
    if (acl_ != nullptr) acl_free(acl_);
  }
  Acl(const Acl&) = delete;
  Acl& operator=(const Acl&) = delete;
  acl_t* out() { return &acl_; }
  acl_t get() const { return acl_; }

 private:
  acl_t acl_;
};

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Takes out one entry of the group; *removed tells whether there was one.
bool RemoveGroupEntry(acl_t acl, gid_t group, bool* removed) {
  *removed = false;
  acl_entry_t entry;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
       which = ACL_NEXT_ENTRY) {
    acl_tag_t tag;
    if (acl_get_tag_type(entry, &tag) != 0) return false;
    if (tag != ACL_GROUP) continue;
    auto* qualifier = static_cast<gid_t*>(acl_get_qualifier(entry));
    const bool same = qualifier != nullptr && *qualifier == group;
    acl_free(qualifier);
    if (same) {
      *removed = true;
      return acl_delete_entry(acl, entry) == 0;
    }
  }
  return true;
}

// Replaces the group's entry (if any) with one carrying the given permissions.
bool SetGroupEntry(acl_t* acl, gid_t group, acl_perm_t permissions) {
  for (bool removed = true; removed;) {
    if (!RemoveGroupEntry(*acl, group, &removed)) return false;
  }
  acl_entry_t entry;
  acl_permset_t set;
  return acl_create_entry(acl, &entry) == 0 && acl_set_tag_type(entry, ACL_GROUP) == 0 &&
         acl_set_qualifier(entry, &group) == 0 && acl_get_permset(entry, &set) == 0 &&
         acl_clear_perms(set) == 0 &&
         ((permissions & ACL_READ) == 0 || acl_add_perm(set, ACL_READ) == 0) &&
         ((permissions & ACL_WRITE) == 0 || acl_add_perm(set, ACL_WRITE) == 0) &&
         ((permissions & ACL_EXECUTE) == 0 || acl_add_perm(set, ACL_EXECUTE) == 0);
}

// A default ACL for a folder that has none: the owner, owning group and others keep what the
// folder's own list gives them, so files created later are not shut off from their owner.
bool StartDefaultFrom(acl_t access, acl_t* fresh) {
  *fresh = acl_init(4);
  if (*fresh == nullptr) return false;
  acl_entry_t entry;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(access, which, &entry) == 1;
       which = ACL_NEXT_ENTRY) {
    acl_tag_t tag;
    if (acl_get_tag_type(entry, &tag) != 0) return false;
    if (tag != ACL_USER_OBJ && tag != ACL_GROUP_OBJ && tag != ACL_OTHER) continue;
    acl_entry_t copy;
    if (acl_create_entry(fresh, &copy) != 0 || acl_copy_entry(copy, entry) != 0) return false;
  }
  return true;
}

// Applies the grants to one list of the object that `fd` holds.
DWORD UpdateList(int fd, acl_type_t type, const std::vector<Grant>& grants, bool top) {
  const std::string path = ProcPath(fd);
  Acl acl(acl_get_file(path.c_str(), type));
  if (acl.get() == nullptr) return FromErrno(errno);
  if (type == ACL_TYPE_DEFAULT && acl_entries(acl.get()) == 0) {
    Acl access(acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
    if (access.get() == nullptr) return FromErrno(errno);
    Acl fresh;
    if (!StartDefaultFrom(access.get(), fresh.out())) return FromErrno(errno);
    std::swap(*acl.out(), *fresh.out());
  }
  bool changed = false;
  for (const Grant& grant : grants) {
    // Below the named object only inheritable entries arrive; its default list takes only those.
    if ((!top || type == ACL_TYPE_DEFAULT) && !grant.inherited) continue;
    if (!SetGroupEntry(acl.out(), grant.group, grant.permissions)) return FromErrno(errno);
    changed = true;
  }
  if (!changed) return ERROR_SUCCESS;
  if (acl_calc_mask(acl.out()) != 0) return FromErrno(errno);
  if (acl_set_file(path.c_str(), type, acl.get()) != 0) return FromErrno(errno);
  return ERROR_SUCCESS;
}

void Keep(DWORD* first, DWORD status) {
  if (*first == ERROR_SUCCESS) *first = status;
}

DWORD ApplyToObject(int fd, const struct stat& info, const std::vector<Grant>& grants, bool top);

// Every folder and regular file below the folder `fd` holds. Links are skipped, not followed;
// devices, pipes and sockets are left alone.
DWORD ApplyBelow(int fd, const std::vector<Grant>& grants) {
  const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return FromErrno(errno);
  DIR* directory = ::fdopendir(listing);
  if (directory == nullptr) {
    const int error = errno;
    ::close(listing);
    return FromErrno(error);
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(directory);

  DWORD first = ERROR_SUCCESS;
  for (const std::string& name : names) {
    const int child = ::openat(fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) {
      Keep(&first, FromErrno(errno));
      continue;
    }
    struct stat info {};
    if (::fstat(child, &info) != 0) {
      Keep(&first, FromErrno(errno));
    } else if (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) {
      Keep(&first, ApplyToObject(child, info, grants, false));
    }
    ::close(child);
  }
  return first;
}

DWORD ApplyToObject(int fd, const struct stat& info, const std::vector<Grant>& grants, bool top) {
  DWORD first = UpdateList(fd, ACL_TYPE_ACCESS, grants, top);
  if (!S_ISDIR(info.st_mode)) return first;
  bool inheritable = false;
  for (const Grant& grant : grants) inheritable = inheritable || grant.inherited;
  if (!inheritable) return first;
  Keep(&first, UpdateList(fd, ACL_TYPE_DEFAULT, grants, top));
  Keep(&first, ApplyBelow(fd, grants));
  return first;
}

}  // namespace
}  // namespace cvplat::security_detail

using namespace cvplat::security_detail;

DWORD SetNamedSecurityInfoA(LPSTR pObjectName, SE_OBJECT_TYPE ObjectType,
                            SECURITY_INFORMATION SecurityInfo, PSID /*psidOwner*/,
                            PSID /*psidGroup*/, PACL pDacl, PACL /*pSacl*/) {
  if (pObjectName == nullptr || ObjectType != SE_FILE_OBJECT) return ERROR_INVALID_PARAMETER;
  constexpr SECURITY_INFORMATION kProtection =
      PROTECTED_DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION;
  if ((SecurityInfo & ~(DACL_SECURITY_INFORMATION | kProtection)) != 0) return ERROR_NOT_SUPPORTED;
  if ((SecurityInfo & DACL_SECURITY_INFORMATION) == 0) return ERROR_SUCCESS;
  // A null DACL would mean access for everyone; nothing maps that onto a POSIX list.
  if (pDacl == nullptr) return ERROR_NOT_SUPPORTED;
  std::vector<Grant> grants;
  if (const DWORD status = GrantsOf(*pDacl, &grants); status != ERROR_SUCCESS) return status;

  // The named object itself is looked up as any path is; only what lies below is guarded.
  const int fd = ::open(pObjectName, O_PATH | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  struct stat info {};
  DWORD status = ::fstat(fd, &info) == 0 ? ERROR_SUCCESS : FromErrno(errno);
  if (status == ERROR_SUCCESS) status = ApplyToObject(fd, info, grants, true);
  ::close(fd);
  return status;
}
