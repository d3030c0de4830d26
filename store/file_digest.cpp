#include "store/file_digest.h"

#include <platform/file_io.h>

namespace corvane {

bool DigestFile(int fd, std::uint64_t* digest, off_t* size) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  off_t offset = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = cvplat::io::ReadAt(fd, buffer, sizeof buffer, offset);
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      hash ^= static_cast<unsigned char>(buffer[i]);
      hash *= 0x100000001B3ull;
    }
    offset += n;
  }
  *digest = hash;
  *size = offset;
  return true;
}

}  // namespace corvane
