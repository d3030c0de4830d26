// The file digest must tell apart the versions of a store file a careless writer leaves: one
// changed byte anywhere, bytes moved, a file cut short or grown by zeros; and a file read in
// pieces digests as its bytes do in one piece.
#include "store/file_digest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <set>
#include <string>

namespace {

using corvane::DigestBytes;

std::string Sample(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>("<Name>Station</Name>\n"[i % 21]);
  return bytes;
}

TEST(FileDigest, EveryOneByteChangeChangesTheDigest) {
  const std::string original = Sample(100);
  std::set<std::uint64_t> seen{DigestBytes(original.data(), original.size())};
  for (std::size_t at = 0; at < original.size(); ++at) {
    for (const char flip : {'\x01', '\x80'}) {
      std::string changed = original;
      changed[at] ^= flip;
      EXPECT_TRUE(seen.insert(DigestBytes(changed.data(), changed.size())).second) << "byte " << at;
    }
  }
}

TEST(FileDigest, MovedCutAndGrownFilesDiffer) {
  const std::string original = Sample(96);
  std::string swapped = original;
  std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 8 + 21);  // two words change places
  const std::string cases[] = {swapped, original.substr(0, 95), original + '\0', std::string(32, '\0'),
                               std::string(33, '\0'), std::string()};
  std::set<std::uint64_t> seen{DigestBytes(original.data(), original.size())};
  for (const std::string& other : cases) EXPECT_TRUE(seen.insert(DigestBytes(other.data(), other.size())).second);
}

TEST(FileDigest, AFileReadInPiecesDigestsAsItsBytes) {
  // Past the reader's 64 KiB buffer and not a whole number of 32-byte stripes.
  const std::string bytes = Sample(3 * 65536 + 13);
  char path[] = "/tmp/corvane-digest-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  std::uint64_t digest = 0;
  off_t size = 0;
  EXPECT_TRUE(corvane::DigestFile(fd, &digest, &size));
  EXPECT_EQ(size, static_cast<off_t>(bytes.size()));
  EXPECT_EQ(digest, DigestBytes(bytes.data(), bytes.size()));
  close(fd);
  unlink(path);
}

}  // namespace
