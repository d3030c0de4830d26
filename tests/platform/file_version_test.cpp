// ReadFileVersion and ModulePathOf on real files: this test program (which carries a version note
// of its own), system libraries without one, and damaged copies of the program.
#include <elf.h>
#include <gtest/gtest.h>
#include <platform/version.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_version_test_support.h"

CVPLAT_FILE_VERSION(1, 2, 3, 4);

namespace {

using cvplat::FileVersion;
using cvplat_test::Bytes;
using cvplat_test::ScratchFolder;

int FunctionInThisProgram() {
  return 42;
}
// A data address lies in a different part of the program than a function's, so this checks that
// lookup is not limited to code.
const int kDataInThisProgram = 7;

// Depends on ModulePathOf, so a fault there also upsets the read tests;
// MainProgramResolvesToItsRealFile checks the result independently against /proc/self/exe.
std::string ThisProgram() {
  return cvplat::ModulePathOf(reinterpret_cast<const void*>(&FunctionInThisProgram));
}

// Uses EXPECT rather than ASSERT, so one wrong part does not hide the other three and the caller
// carries on.
void ExpectParts(const FileVersion& version, std::uint16_t a, std::uint16_t b, std::uint16_t c,
                 std::uint16_t d) {
  EXPECT_EQ(version.parts[0], a);
  EXPECT_EQ(version.parts[1], b);
  EXPECT_EQ(version.parts[2], c);
  EXPECT_EQ(version.parts[3], d);
}

// Reads `path` and checks the result is either "no version" or the right one, never garbage.
void ExpectNoneOrRightVersion(const std::string& path) {
  FileVersion version{{9, 9, 9, 9}};
  if (cvplat::ReadFileVersion(path, &version)) ExpectParts(version, 1, 2, 3, 4);
}

TEST(FileVersionModulePath, MainProgramResolvesToItsRealFile) {
  char exe[4096] = {};
  // readlink adds no terminator and returns -1 on failure, so the length is checked before it is
  // cast and used to build the string.
  const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(length, 0);
  EXPECT_EQ(ThisProgram(), std::string(exe, static_cast<std::size_t>(length)));
  EXPECT_EQ(cvplat::ModulePathOf(&kDataInThisProgram), ThisProgram());
}

// The loader reports the main program by argv[0], which may be relative to where we started.
TEST(FileVersionModulePath, MainProgramPathSurvivesChangeOfDirectory) {
  const std::string before = ThisProgram();
  char startedIn[4096] = {};
  ASSERT_NE(::getcwd(startedIn, sizeof startedIn), nullptr);
  ASSERT_EQ(::chdir("/"), 0);
  const std::string after = ThisProgram();
  // Goes back before the comparison, so a mismatch cannot leave later tests running in the root
  // folder.
  ASSERT_EQ(::chdir(startedIn), 0);
  EXPECT_EQ(after, before);
}

TEST(FileVersionModulePath, SharedLibraryAddressResolvesToTheLibrary) {
  // Needs the platform library to be linked as a shared object; with a static link this address
  // would belong to the test program and the checks below would fail.
  const std::string library =
      cvplat::ModulePathOf(reinterpret_cast<const void*>(&cvplat::ReadFileVersion));
  ASSERT_FALSE(library.empty());
  EXPECT_EQ(library.front(), '/');
  EXPECT_NE(library, ThisProgram());
  EXPECT_NE(library.find("libcvplatform.so"), std::string::npos) << library;
}

TEST(FileVersionModulePath, AddressOutsideAnyModuleGivesEmptyPath) {
  // A stack address is valid memory but belongs to no loaded file, which makes it a different case
  // from the null pointer below.
  int onTheStack = 0;
  EXPECT_EQ(cvplat::ModulePathOf(&onTheStack), "");
  EXPECT_EQ(cvplat::ModulePathOf(nullptr), "");
}

TEST(FileVersionRead, ReadsTheNoteOfThisProgram) {
  FileVersion version{};
  ASSERT_TRUE(cvplat::ReadFileVersion(ThisProgram(), &version));
  ExpectParts(version, 1, 2, 3, 4);
}

TEST(FileVersionRead, SystemLibraryWithoutNoteGivesFalse) {
  // getppid lives in the C library, so its address leads to a well-formed ELF file that simply
  // carries no version note.
  const std::string libc = cvplat::ModulePathOf(reinterpret_cast<const void*>(&::getppid));
  ASSERT_FALSE(libc.empty());
  FileVersion version{};
  EXPECT_FALSE(cvplat::ReadFileVersion(libc, &version)) << libc;
}

TEST(FileVersionRead, NonElfAndUnreadablePathsGiveFalseAndLeaveOutputAlone) {
  ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string text = "This is not an executable.\nJust some text.\n";
  const std::string paths[] = {
      folder.path() + "/missing.so",
      folder.path(),  // a folder
      "/dev/null",    // not a regular file
      "/dev/zero",    // not a regular file, and it never ends
      folder.Write("empty.so", {}),
      folder.Write("text.txt", Bytes(text.begin(), text.end())),
      folder.Write("magic-only.so", {0x7F, 'E', 'L', 'F'}),
      "",
  };
  for (const std::string& path : paths) {
    // Four different values reveal a partial write or a swap, which four equal ones could hide.
    FileVersion version{{9, 8, 7, 6}};
    EXPECT_FALSE(cvplat::ReadFileVersion(path, &version)) << path;
    ExpectParts(version, 9, 8, 7, 6);
  }
  // The file does hold a version here, so the null output pointer alone must cause the refusal.
  EXPECT_FALSE(cvplat::ReadFileVersion(ThisProgram(), nullptr));
}

// Works on one copy of this program, cut short or patched in place between checks. Writing a
// fresh copy per case would cost a full write of the (large, when sanitized) program each time.
class FileVersionDamagedCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    image_ = cvplat_test::ReadWholeFile(ThisProgram());
    // Must come before the class check and the header copy, both of which read from the front of
    // the image.
    ASSERT_GT(image_.size(), sizeof(Elf64_Ehdr));
    ASSERT_EQ(image_[EI_CLASS], ELFCLASS64);
    std::memcpy(&header_, image_.data(), sizeof header_);
    // A failed ASSERT inside FindNote returns only from FindNote; this wrapper makes SetUp stop
    // too, instead of going on with a note offset of zero.
    ASSERT_NO_FATAL_FAILURE(FindNote());
    copy_ = folder_.Write("copy.so", image_);
  }

  // The one version note in the file, found from the bytes the program has in memory.
  void FindNote() {
    const auto* note = reinterpret_cast<const std::uint8_t*>(&cvplat_file_version_note);
    const Bytes pattern(note, note + sizeof cvplat_file_version_note);
    const auto found = std::search(image_.begin(), image_.end(), pattern.begin(), pattern.end());
    ASSERT_NE(found, image_.end());
    // Searches again from one byte further on to prove the note is unique. With a second intact
    // copy in the file, damaging the one at note_ would prove nothing.
    ASSERT_EQ(std::search(found + 1, image_.end(), pattern.begin(), pattern.end()), image_.end());
    note_ = static_cast<std::size_t>(found - image_.begin());
  }

  ScratchFolder folder_;
  // The undamaged bytes. Tests patch copies of this and write parts of it back to restore the
  // file, so it must stay unchanged after SetUp.
  Bytes image_;
  Elf64_Ehdr header_{};
  std::size_t note_ = 0;
  std::string copy_;
};

TEST_F(FileVersionDamagedCopy, TruncatedCopiesNeverCrashOrMisread) {
  // The fixed sizes sit on and beside boundaries: 52 and 64 bytes are the 32-bit and 64-bit ELF
  // headers, and the note_ entries cut just before, inside and just after the note.
  std::vector<std::size_t> sizes = {
      1, 4, 16, 51, 52, 63, 64, 65, note_ - 1, note_, note_ + 27, note_ + 28, image_.size() - 1};
  for (std::size_t size = 128; size < std::min<std::size_t>(image_.size(), 8192); size += 40) {
    sizes.push_back(size);
  }
  // Ends the file one byte before each section entry would start, and one byte before the table's
  // end. With a table at 1000 and 64-byte entries, k = 0 gives 999 and k = 1 gives 1063, which
  // leaves the first entry a byte short.
  for (std::size_t k = 0; k <= header_.e_shnum; ++k) {
    sizes.push_back(header_.e_shoff + k * header_.e_shentsize - 1);
  }
  // Largest first, because one file is cut down step by step; going back up would pad it with
  // zeros instead of restoring its bytes. Sorting also puts duplicates side by side, as unique
  // needs.
  std::sort(sizes.begin(), sizes.end(), std::greater<>());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  for (const std::size_t size : sizes) {
    if (size > image_.size()) continue;
    SCOPED_TRACE(size);
    cvplat_test::TruncateFile(copy_, size);
    ExpectNoneOrRightVersion(copy_);
  }
  // The program header table starts right after the header, so nothing can be found here.
  cvplat_test::TruncateFile(copy_, 64);
  FileVersion version{};
  EXPECT_FALSE(cvplat::ReadFileVersion(copy_, &version));
}

TEST_F(FileVersionDamagedCopy, LostSectionTableFallsBackToNoteSegments) {
  // The note must lie before the section table, or the cut below would remove the note as well.
  ASSERT_GT(header_.e_shoff, note_);
  cvplat_test::TruncateFile(copy_, header_.e_shoff);
  FileVersion version{};
  ASSERT_TRUE(cvplat::ReadFileVersion(copy_, &version));
  ExpectParts(version, 1, 2, 3, 4);
}

// kNoneOrRight is for damage where either answer is acceptable, such as reading 64-bit fields with
// the 32-bit layout; a wrong version still fails.
enum class Outcome { kNoVersion, kRightVersion, kNoneOrRight };

// Damage touches only the ELF header and the version note.
struct Damage {
  const char* what;
  // Receives the whole image and the note's offset, but the test writes only the header and note
  // ranges to disk, so a change made elsewhere would have no effect.
  void (*apply)(Bytes* image, std::size_t note);
  Outcome outcome;
};

// Unlike cvplat_test::Put this takes its width from T and never grows the image, so callers name
// the type and the offset must already lie inside.
template <typename T>
void Put(Bytes* bytes, std::size_t offset, T value) {
  static_assert(std::endian::native == std::endian::little, "the copies are little-endian files");
  std::memcpy(bytes->data() + offset, &value, sizeof value);
}

// Sixteen below 2^64: adding a 64-byte entry wraps round to 48, which a plain "offset + size <=
// file size" check would accept.
constexpr std::uint64_t kFarAway = 0xFFFFFFFFFFFFFFF0u;
constexpr std::size_t kShoff = offsetof(Elf64_Ehdr, e_shoff);
constexpr std::size_t kPhoff = offsetof(Elf64_Ehdr, e_phoff);

// In the note cases n is the start of the note: name size at n, descriptor size at n + 4, type at
// n + 8 and owner name from n + 12, so n + 12 + 6 changes the owner's seventh character.
const Damage kDamages[] = {
    {"section table past the end; segments still hold the note",
     [](Bytes* b, std::size_t) { Put<std::uint64_t>(b, kShoff, b->size() + 1); },
     Outcome::kRightVersion},
    {"both tables past the end",
     [](Bytes* b, std::size_t) {
       // Both offsets have to be spoiled, since either table on its own can still lead to the
       // note.
       Put<std::uint64_t>(b, kShoff, b->size() + 1);
       Put<std::uint64_t>(b, kPhoff, b->size() + 1);
     },
     Outcome::kNoVersion},
    {"table offsets that wrap when added to",
     [](Bytes* b, std::size_t) {
       Put<std::uint64_t>(b, kShoff, kFarAway);
       Put<std::uint64_t>(b, kPhoff, kFarAway);
     },
     Outcome::kNoVersion},
    {"section count beyond the file, program headers gone",
     [](Bytes* b, std::size_t) {
       // Claims 65535 entries, about 4 MB of them, starting 64 bytes before the end; clearing the
       // program header offset removes the fallback through segments.
       Put<std::uint16_t>(b, offsetof(Elf64_Ehdr, e_shnum), 0xFFFF);
       Put<std::uint64_t>(b, kShoff, b->size() - 64);
       Put<std::uint64_t>(b, kPhoff, 0);
     },
     Outcome::kNoVersion},
    {"entry sizes smaller than an entry",
     [](Bytes* b, std::size_t) {
       Put<std::uint16_t>(b, offsetof(Elf64_Ehdr, e_shentsize), 1);
       Put<std::uint16_t>(b, offsetof(Elf64_Ehdr, e_phentsize), 1);
     },
     Outcome::kNoVersion},
    {"zero entry sizes",
     [](Bytes* b, std::size_t) {
       // With a stride of zero, a reader stepping through the table would stay on the same entry.
       Put<std::uint16_t>(b, offsetof(Elf64_Ehdr, e_shentsize), 0);
       Put<std::uint16_t>(b, offsetof(Elf64_Ehdr, e_phentsize), 0);
     },
     Outcome::kNoVersion},
    {"big-endian marker", [](Bytes* b, std::size_t) { (*b)[EI_DATA] = ELFDATA2MSB; },
     Outcome::kNoVersion},
    {"unknown class", [](Bytes* b, std::size_t) { (*b)[EI_CLASS] = 3; }, Outcome::kNoVersion},
    {"read as a 32-bit file", [](Bytes* b, std::size_t) { (*b)[EI_CLASS] = ELFCLASS32; },
     Outcome::kNoneOrRight},
    {"note descriptor size huge",
     [](Bytes* b, std::size_t n) { Put<std::uint32_t>(b, n + 4, ~0u); }, Outcome::kNoVersion},
    {"note name size huge", [](Bytes* b, std::size_t n) { Put<std::uint32_t>(b, n, 0xFFFFFFF0u); },
     Outcome::kNoVersion},
    {"note descriptor too short", [](Bytes* b, std::size_t n) { Put<std::uint32_t>(b, n + 4, 4); },
     Outcome::kNoVersion},
    {"note of another type", [](Bytes* b, std::size_t n) { Put<std::uint32_t>(b, n + 8, 2); },
     Outcome::kNoVersion},
    {"note of another owner", [](Bytes* b, std::size_t n) { (*b)[n + 12 + 6] = 'f'; },
     Outcome::kNoVersion},
};

TEST_F(FileVersionDamagedCopy, DamagedHeadersAndNotes) {
  const std::size_t noteSize = sizeof cvplat_file_version_note;
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    Bytes damaged = image_;
    damage.apply(&damaged, note_);
    cvplat_test::OverwriteFile(copy_, damaged, 0, sizeof(Elf64_Ehdr));
    cvplat_test::OverwriteFile(copy_, damaged, note_, noteSize);
    const std::string& path = copy_;
    FileVersion version{{9, 9, 9, 9}};
    switch (damage.outcome) {
      case Outcome::kNoVersion:
        EXPECT_FALSE(cvplat::ReadFileVersion(path, &version));
        ExpectParts(version, 9, 9, 9, 9);
        break;
      case Outcome::kRightVersion:
        EXPECT_TRUE(cvplat::ReadFileVersion(path, &version));
        ExpectParts(version, 1, 2, 3, 4);
        break;
      case Outcome::kNoneOrRight:
        ExpectNoneOrRightVersion(path);
        break;
    }
    // Restores both ranges so each case starts from an intact file. The checks above do not return
    // early, so this runs even after a failure.
    cvplat_test::OverwriteFile(copy_, image_, 0, sizeof(Elf64_Ehdr));
    cvplat_test::OverwriteFile(copy_, image_, note_, noteSize);
  }
}

}  // namespace
