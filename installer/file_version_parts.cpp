/*
 * Reads a file's fixed version block and turns its first three numbers into decimal text, giving
 * empty parts if any step fails.
 */
#include "installer/file_version_parts.h"

#include <platform/file_version_info.h>
#include <sys/stat.h>

#include <vector>

namespace pelmora {

VersionParts ReadFileVersionParts(const std::string& path) {
  VersionParts parts;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return parts;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return parts;
  void* data = nullptr;
  UINT length = 0;
  // The root block is cast to the fixed structure below, so a shorter one is refused first.
  if (!VerQueryValueA(block.data(), "\\", &data, &length) || length < sizeof(VS_FIXEDFILEINFO)) {
    return parts;
  }
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(data);
  // Each 32-bit half packs two numbers, high word first: 0x00020005 gives major "2" and minor "5".
  parts.major = std::to_string(HIWORD(fixed->dwFileVersionMS));
  parts.minor = std::to_string(LOWORD(fixed->dwFileVersionMS));
  parts.build = std::to_string(HIWORD(fixed->dwFileVersionLS));
  return parts;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a dangling link counts as missing.
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace pelmora
