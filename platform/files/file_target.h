// What a save replaces: the file a path leads to through its links, and that file's rights.
#pragma once

#include <sys/types.h>

#include <string>

namespace cvplat::save_detail {

std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

// "The file <path> <what>: <strerror(error)>.", e.g. what = "cannot be written".
std::string Failure(const std::string& path, const char* what, int error);

// The file that path names once every symbolic link on it is followed (path itself when it is
// no link; a dangling link's target, which the save creates). False with a reason on a loop.
bool ResolveTarget(const std::string& path, std::string* target, std::string* reason);

// The rights of the file being replaced, so that the new file keeps them.
struct Rights {
  bool existing = false;
  mode_t mode = 0644;  // a first file is read by every client of the store
  uid_t owner = 0;
  gid_t group = 0;
};

// False with a reason when target may not be replaced: it is a folder or no regular file, or
// the process could not write it in place (it is read-only to this process).
bool ReadRights(const std::string& target, Rights* rights, std::string* reason);

// Gives the open file the rights; an owner or group the process may not set is left as it is.
// Fails with errno only on other errors.
bool ApplyRights(int fd, const Rights& rights);

}  // namespace cvplat::save_detail
