// A digest of a file's bytes (FNV-1a, 64 bits): it only has to tell one version of a file from
// another written by a careless writer, not to resist anyone. Shared by the edit facility, which
// refuses to save over a foreign change, and the resolve index, which must notice one.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace corvane {

// Reads the open file from its first byte to its end. False with errno when it cannot be read.
bool DigestFile(int fd, std::uint64_t* digest, off_t* size);

}  // namespace corvane
