// What reading and writing the store file share: the one way this store asks whether a path is
// there (through the file-system seam, so that tests can fail it) and the words for memory
// running out.
#pragma once

#include <platform/file_io.h>

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace corvane::store_file {

// An out-of-memory failure says so: a description without a reason leaves the user guessing.
inline constexpr std::u16string_view kMemoryRanOut = u"Memory ran out.";

inline bool Exists(const std::string& path) {
  struct stat status {};
  return cvplat::io::Stat(path.c_str(), &status) == 0;
}

inline bool IsFolder(const std::string& path) {
  struct stat status {};
  return cvplat::io::Stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace corvane::store_file
