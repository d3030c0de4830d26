// ReadFileVersion on images whose many note sections point into the same notes, the shape that
// would make a reader walk the same notes once per section: every section must still be
// searched to its own end, whichever sections walked the shared notes before it.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <platform/version.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_version_test_support.h"

namespace {

using cvplat::FileVersion;
using cvplat_test::Bytes;
using cvplat_test::Put;

constexpr std::size_t kNotesAt = sizeof(Elf64_Ehdr);

Bytes Note(const std::string& owner, std::uint32_t type, const Bytes& desc) {
  Bytes bytes;
  Put(&bytes, 0, owner.size() + 1, 4);
  Put(&bytes, 4, desc.size(), 4);
  Put(&bytes, 8, type, 4);
  bytes.insert(bytes.end(), owner.begin(), owner.end());
  bytes.push_back(0);
  while (bytes.size() % 4 != 0) bytes.push_back(0);
  bytes.insert(bytes.end(), desc.begin(), desc.end());
  while (bytes.size() % 4 != 0) bytes.push_back(0);
  return bytes;
}

const Bytes kOther = Note("GNU", 3, {1, 2, 3, 4, 5});  // 24 bytes
const Bytes kVersion = Note("Corvane", 1, {0x34, 0x12, 0, 0, 0xFF, 0xFF, 0x01, 0x80});

// A 64-bit image: header, `notes`, then a section table with a null entry and one note section
// per (start, length) pair, both relative to the first note.
Bytes Image(const std::vector<Bytes>& notes,
            const std::vector<std::pair<std::size_t, std::size_t>>& sections) {
  Bytes image(kNotesAt, 0);
  image[EI_MAG0] = ELFMAG0;
  image[EI_MAG1] = ELFMAG1;
  image[EI_MAG2] = ELFMAG2;
  image[EI_MAG3] = ELFMAG3;
  image[EI_CLASS] = ELFCLASS64;
  image[EI_DATA] = ELFDATA2LSB;
  image[EI_VERSION] = EV_CURRENT;
  for (const Bytes& note : notes) image.insert(image.end(), note.begin(), note.end());
  while (image.size() % 8 != 0) image.push_back(0);
  const std::size_t table = image.size();
  Put(&image, offsetof(Elf64_Ehdr, e_shoff), table, 8);
  Put(&image, offsetof(Elf64_Ehdr, e_shentsize), sizeof(Elf64_Shdr), 2);
  Put(&image, offsetof(Elf64_Ehdr, e_shnum), sections.size() + 1, 2);
  image.resize(table + (sections.size() + 1) * sizeof(Elf64_Shdr), 0);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::size_t entry = table + (i + 1) * sizeof(Elf64_Shdr);
    Put(&image, entry + offsetof(Elf64_Shdr, sh_type), SHT_NOTE, 4);
    Put(&image, entry + offsetof(Elf64_Shdr, sh_offset), kNotesAt + sections[i].first, 8);
    Put(&image, entry + offsetof(Elf64_Shdr, sh_size), sections[i].second, 8);
    Put(&image, entry + offsetof(Elf64_Shdr, sh_addralign), 4, 8);
  }
  return image;
}

struct SharedCase {
  const char* name;
  std::size_t otherNotes;  // notes before the version note
  bool withVersion;
  // Sections as (first note, notes covered); a negative count means "to the end".
  std::vector<std::pair<std::size_t, long>> sections;
  bool found;
};

TEST(FileVersionSharedNotes, EverySectionIsSearchedToItsOwnEnd) {
  const SharedCase cases[] = {
      // Growing sections over the same start: each reaches one note further than the last.
      {"growing", 200, true, {{0, 1}, {0, 50}, {0, 100}, {0, 199}, {0, -1}}, true},
      // Sections starting inside the chain an earlier one walked, then going past it.
      {"starting inside", 200, true, {{0, 150}, {100, 20}, {120, -1}}, true},
      // A later section reaches the notes an earlier, wider one already walked.
      {"already walked", 200, true, {{50, 100}, {0, 120}, {0, 80}, {149, -1}}, true},
      {"all shared, none holds it", 300, false, {{0, -1}, {0, -1}, {10, -1}, {0, 5}}, false},
      // The version note lies past every section.
      {"version outside", 100, true, {{0, 100}, {0, 100}, {50, 50}}, false},
  };
  cvplat_test::ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  for (const SharedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> notes(c.otherNotes, kOther);
    if (c.withVersion) notes.push_back(kVersion);
    const std::size_t total = c.otherNotes * kOther.size() + (c.withVersion ? kVersion.size() : 0);
    std::vector<std::pair<std::size_t, std::size_t>> sections;
    for (const auto& [first, count] : c.sections) {
      const std::size_t start = first * kOther.size();
      sections.emplace_back(start, count < 0 ? total - start
                                             : static_cast<std::size_t>(count) * kOther.size());
    }
    FileVersion version{{9, 9, 9, 9}};
    ASSERT_EQ(cvplat::ReadFileVersion(folder.Write("shared.so", Image(notes, sections)), &version),
              c.found);
    EXPECT_EQ(version.parts[0], c.found ? 0x1234 : 9);
    EXPECT_EQ(version.parts[3], c.found ? 0x8001 : 9);
  }
}

// Neither waits for a writer that never comes nor reads without end.
TEST(FileVersionSharedNotes, FifoAndDevicesAreRefusedWithoutBlocking) {
  cvplat_test::ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string fifo = folder.path() + "/version.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/urandom")}) {
    FileVersion version{{9, 9, 9, 9}};
    EXPECT_FALSE(cvplat::ReadFileVersion(path, &version)) << path;
    EXPECT_EQ(version.parts[0], 9) << path;
  }
}

}  // namespace
