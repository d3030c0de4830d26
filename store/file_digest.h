// A digest of a file's bytes (64 bits): it only has to tell one version of a file from another
// written by a careless writer, not to resist anyone. Shared by the edit facility, which refuses to
// save over a foreign change, and the resolve index, which must notice one. An edit digests the
// store file twice and a save once more for the index, so the digest runs at memory speed: four
// independent lanes over 8-byte words, each multiplied and rotated, folded together at the end.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace corvane {

// The digest of bytes that come in pieces (a file as it is written): the same whatever the
// pieces, and the same as DigestBytes of them all.
class StreamDigest {
 public:
  StreamDigest();
  void Add(const void* bytes, std::size_t size);
  std::uint64_t Final() const;
  std::uint64_t Size() const { return total_; }  // of the bytes added

 private:
  static constexpr std::size_t kStripe = 32;  // four lanes of eight bytes
  void Stripe(const unsigned char* at);

  std::uint64_t lanes_[4];
  unsigned char tail_[kStripe] = {};
  std::size_t tailSize_ = 0;
  std::uint64_t total_ = 0;
};

// Reads the open file from its first byte to its end. False with errno when it cannot be read.
bool DigestFile(int fd, std::uint64_t* digest, off_t* size);

// The same digest of bytes held in memory (what DigestFile gives for a file of these bytes).
std::uint64_t DigestBytes(const void* bytes, std::size_t size);

}  // namespace corvane
