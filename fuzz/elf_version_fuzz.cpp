// The version-note reader. A version is reported only when the file really holds a version note
// with those numbers, and the output is left alone otherwise.
#include <platform/version.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"

using fuzz_support::Check;

namespace {

std::uint32_t Load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// True when some offset of the file holds a complete version note with these numbers. A note
// in a section or segment aligned to 8 bytes pads its name to 8, so its numbers may start 20 or
// 24 bytes into the note.
bool HoldsNote(const std::uint8_t* data, std::size_t size, const cvplat::FileVersion& version) {
  for (const std::size_t descriptor : {std::size_t{20}, std::size_t{24}}) {
    for (std::size_t i = 0; i + descriptor + 8 <= size; ++i) {
      const std::uint8_t* note = data + i;
      if (Load32(note) != 8 || Load32(note + 4) != 8 || Load32(note + 8) != cvplat::kVersionNoteType ||
          std::memcmp(note + 12, "Corvane", 8) != 0) {
        continue;
      }
      bool same = true;
      for (std::size_t part = 0; part < 4; ++part) {
        const std::uint8_t* stored = note + descriptor + 2 * part;
        same = same && static_cast<std::uint16_t>(stored[0] | (stored[1] << 8)) == version.parts[part];
      }
      if (same) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A file in memory: the reader opens it by path like any other regular file.
  static const int fd = memfd_create("elf-version-fuzz", MFD_CLOEXEC);
  Check(fd >= 0, "no memory file");
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  Check(ftruncate(fd, 0) == 0, "memory file not emptied");
  Check(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size), "memory file not written");

  cvplat::FileVersion version{{0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD}};
  if (cvplat::ReadFileVersion(path, &version)) {
    Check(HoldsNote(data, size, version), "a version was reported that no note holds");
  } else {
    Check(version.parts[0] == 0xAAAA && version.parts[3] == 0xDDDD,
          "the output was changed without a version");
  }
  return 0;
}
