#include "store/file_digest.h"

#include <platform/file_io.h>

#include <algorithm>
#include <cstring>

namespace corvane {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;

std::uint64_t Rotate(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

// Little-endian whatever the machine, so that a digest means the same everywhere.
std::uint64_t Word(const unsigned char* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

std::uint64_t Mix(std::uint64_t lane, std::uint64_t word) { return Rotate(lane + word * kPrime2, 31) * kPrime1; }

}  // namespace

// Lanes fed stripe by stripe; the bytes short of a stripe wait in a tail until more come or the
// end is reached, so that the digest does not depend on how the bytes were read.
StreamDigest::StreamDigest() : lanes_{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1} {}

void StreamDigest::Add(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  total_ += size;
  if (tailSize_ > 0) {
    const std::size_t taken = std::min(size, kStripe - tailSize_);
    std::memcpy(tail_ + tailSize_, bytes, taken);
    tailSize_ += taken;
    bytes += taken;
    size -= taken;
    if (tailSize_ < kStripe) return;
    Stripe(tail_);
    tailSize_ = 0;
  }
  for (; size >= kStripe; bytes += kStripe, size -= kStripe) Stripe(bytes);
  if (size > 0) std::memcpy(tail_, bytes, size);
  tailSize_ = size;
}

std::uint64_t StreamDigest::Final() const {
  std::uint64_t hash = Rotate(lanes_[0], 1) + Rotate(lanes_[1], 7) + Rotate(lanes_[2], 12) + Rotate(lanes_[3], 18);
  hash += total_ * kPrime3;
  for (std::size_t i = 0; i < tailSize_; ++i) hash = Rotate(hash ^ (tail_[i] * kPrime3), 11) * kPrime1;
  hash ^= hash >> 33;
  hash *= kPrime2;
  hash ^= hash >> 29;
  hash *= kPrime3;
  return hash ^ (hash >> 32);
}

void StreamDigest::Stripe(const unsigned char* at) {
  for (int lane = 0; lane < 4; ++lane) lanes_[lane] = Mix(lanes_[lane], Word(at + 8 * lane));
}

bool DigestFile(int fd, std::uint64_t* digest, off_t* size) {
  StreamDigest state;
  off_t offset = 0;
  unsigned char buffer[1 << 16];
  for (;;) {
    const ssize_t n = cvplat::io::ReadAt(fd, buffer, sizeof buffer, offset);
    if (n < 0) return false;
    if (n == 0) break;
    state.Add(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
  *digest = state.Final();
  *size = offset;
  return true;
}

std::uint64_t DigestBytes(const void* bytes, std::size_t size) {
  StreamDigest state;
  state.Add(bytes, size);
  return state.Final();
}

}  // namespace corvane
