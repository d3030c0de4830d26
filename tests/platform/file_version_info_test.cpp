// Version resources over the version notes: this test program carries 1.2.3.4 and the two
// entries declared below; small built files carry whatever each case needs.
#include <gtest/gtest.h>
#include <platform/file_version_info.h>
#include <platform/version.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/file_version_test_support.h"
#include "support/version_note_file.h"

// Two entries linked into the test program itself, the second with an empty value, which must
// still be found as an entry.
CVPLAT_FILE_VERSION_STRING("Comments", "built by the platform tests");
CVPLAT_FILE_VERSION_STRING("PrivateBuild", "");

namespace {

using testing_support::ElfNote;
using testing_support::VersionNote;
using testing_support::VersionStringNote;
using Block = std::vector<unsigned char>;

// Only the address of this function is used: ModulePathOf turns it into the path of the file that
// contains this code.
int Marker() {
  return 1;
}

// Path prefix of the string entries. Its digits are the language 0409 and the code page 04B0, the
// same pair that the Translation value reports.
const char kTable[] = "\\StringFileInfo\\040904B0\\";

// Follows the two-step protocol: ask for the size, then fill a buffer of that size. The handle
// starts at 99 to show that the size call sets it to 0, even for a file without a version. An
// empty result means there is no version.
Block BlockOf(const std::string& path) {
  DWORD handle = 99;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  if (size == 0) return {};
  Block block(size);
  EXPECT_TRUE(GetFileVersionInfoA(path.c_str(), handle, size, block.data())) << path;
  return block;
}

// What VerQueryValueA answers, after checking it lies inside the block.
struct Answer {
  bool found = false;
  const void* data = nullptr;
  UINT length = 0;
};

Answer Ask(const Block& block, const std::string& subBlock) {
  Answer answer;
  void* data = nullptr;
  answer.found = VerQueryValueA(block.data(), subBlock.c_str(), &data, &answer.length) != FALSE;
  answer.data = data;
  if (answer.found) {
    const auto* at = static_cast<const unsigned char*>(data);
    // The start is checked against both ends first, so the subtraction that follows cannot go
    // negative before its cast. A pointer to the very end passes only with length 0.
    EXPECT_TRUE(at >= block.data() && at <= block.data() + block.size() &&
                answer.length <= static_cast<std::size_t>(block.data() + block.size() - at))
        << subBlock << " points outside the block";
  }
  return answer;
}

// The value of a string entry; its length counts the terminator, which must be there.
void ExpectString(const Block& block, const std::string& subBlock, const char* value) {
  SCOPED_TRACE(subBlock);
  const Answer answer = Ask(block, subBlock);
  // A null value means that the entry must be absent, so query tables can mix hits and misses.
  if (value == nullptr) {
    EXPECT_FALSE(answer.found);
    return;
  }
  ASSERT_TRUE(answer.found);
  // An empty value therefore has length 1, its terminator alone.
  const std::size_t length = std::strlen(value) + 1;
  ASSERT_EQ(answer.length, length);
  // Both strings are built with an explicit length, which brings the terminator into the
  // comparison.
  EXPECT_EQ(std::string(static_cast<const char*>(answer.data), length), std::string(value, length));
}

void ExpectTranslation(const Block& block, bool present) {
  // The second spelling checks that the lookup ignores case.
  for (const char* path : {"\\VarFileInfo\\Translation", "\\varfileinfo\\TRANSLATION"}) {
    SCOPED_TRACE(path);
    const Answer answer = Ask(block, path);
    ASSERT_EQ(answer.found, present);
    if (!present) continue;
    ASSERT_EQ(answer.length, 4u);
    WORD pair[2];
    // Copied out because nothing here guarantees that the answer is aligned for WORD.
    std::memcpy(pair, answer.data, sizeof pair);
    EXPECT_EQ(pair[0], 0x0409);
    EXPECT_EQ(pair[1], 0x04B0);
  }
}

class FileVersionInfoFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

  // A new number for each call keeps the files a test wrote earlier intact. With
  // alsoInSectionTable the same notes are covered twice, by a segment and by a section.
  std::string Write(const std::vector<ElfNote>& notes, bool alsoInSectionTable = false) {
    const std::string path = folder_.path() + "/file" + std::to_string(files_++) + ".so";
    testing_support::WriteNoteFile(path, notes, alsoInSectionTable);
    return path;
  }

  cvplat_test::ScratchFolder folder_;
  int files_ = 0;
};

TEST(FileVersionInfo, FixedInfoCarriesTheFourParts) {
  const std::string self = cvplat::ModulePathOf(reinterpret_cast<const void*>(&Marker));
  DWORD handle = 99;
  const DWORD size = GetFileVersionInfoSizeA(self.c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<unsigned char> block(size);
  // One byte too few must be refused, not answered with a truncated block.
  EXPECT_FALSE(GetFileVersionInfoA(self.c_str(), 0, size - 1, block.data()));
  ASSERT_TRUE(GetFileVersionInfoA(self.c_str(), 0, size, block.data()));
  void* data = nullptr;
  UINT length = 0;
  // A path that stops at a container names no value, so it is not found.
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo", &data, &length));
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &data, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(data);
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  // Each DWORD packs two parts with the earlier one in the high word: 1 and 2 in MS, 3 and 4 in
  // LS.
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 1);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), 2);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), 3);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 4);
}

// The entries declared at the top, linked into one section with the version note of another
// object file.
TEST(FileVersionInfo, ThisProgramCarriesTheEntriesItDeclares) {
  const Block block = BlockOf(cvplat::ModulePathOf(reinterpret_cast<const void*>(&Marker)));
  ASSERT_FALSE(block.empty());
  ExpectTranslation(block, true);
  ExpectString(block, std::string(kTable) + "Comments", "built by the platform tests");
  ExpectString(block, std::string(kTable) + "PrivateBuild", "");
}

TEST(FileVersionInfo, FilesWithoutTheNoteHaveNoVersion) {
  for (const char* path : {"/nonexistent/file.so", "/dev/null", "/etc/hostname"}) {
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeA(path, &handle), 0u) << path;
    // The buffer is not empty, so the refusal comes from the file and not from a lack of room.
    std::vector<unsigned char> block(256);
    EXPECT_FALSE(GetFileVersionInfoA(path, 0, 256, block.data())) << path;
  }
  // A zeroed buffer that no version call filled must be turned down.
  std::vector<unsigned char> foreign(64, 0);
  void* data = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueA(foreign.data(), "\\", &data, &length));
}

TEST_F(FileVersionInfoFile, AnswersRootTranslationAndEntries) {
  const Block block =
      BlockOf(Write({VersionNote(5, 6, 7, 8), VersionStringNote("OLESelfRegister", ""),
                     VersionStringNote("CompanyName", "Corvane Instruments")}));
  ASSERT_FALSE(block.empty());
  const Answer root = Ask(block, "\\");
  ASSERT_TRUE(root.found);
  ASSERT_EQ(root.length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(root.data);
  // Parts 5 and 6 packed as 5 * 0x10000 + 6.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00050006u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00070008u);
  ExpectTranslation(block, true);

  // The misses cover a key that is a prefix of a real one, one that is longer, another language,
  // another code page, and paths with a level too few or too many. The hits show that case does
  // not matter at any level.
  const struct {
    const char* path;
    const char* value;  // nullptr: not found
  } kQueries[] = {
      {"\\StringFileInfo\\040904B0\\OLESelfRegister", ""},
      {"\\StringFileInfo\\040904b0\\oleselfregister", ""},
      {"\\STRINGFILEINFO\\040904B0\\OLESELFREGISTER", ""},
      {"\\StringFileInfo\\040904B0\\CompanyName", "Corvane Instruments"},
      {"\\StringFileInfo\\040904B0\\companyNAME", "Corvane Instruments"},
      {"\\StringFileInfo\\040904B0\\Company", nullptr},
      {"\\StringFileInfo\\040904B0\\CompanyNames", nullptr},
      {"\\StringFileInfo\\040904B0\\Corvane Instruments", nullptr},  // a value is not a key
      {"\\StringFileInfo\\040904B0\\ProductName", nullptr},
      {"\\StringFileInfo\\040704B0\\CompanyName", nullptr},  // German
      {"\\StringFileInfo\\040904E4\\CompanyName", nullptr},  // Windows Latin-1
      {"\\StringFileInfo\\CompanyName", nullptr},
      {"\\StringFileInfo\\040904B0", nullptr},
      {"\\StringFileInfo\\040904B0\\CompanyName\\More", nullptr},
      {"\\VarFileInfo\\040904B0\\CompanyName", nullptr},
      {"\\VarFileInfo", nullptr},
      {"\\VarFileInfo\\Translations", nullptr},
  };
  for (const auto& query : kQueries) ExpectString(block, query.path, query.value);
}

TEST_F(FileVersionInfoFile, VersionNoteAloneHasNoTranslationAndNoEntries) {
  const Block block = BlockOf(Write({VersionNote(5, 6, 7, 8)}));
  ASSERT_FALSE(block.empty());
  EXPECT_TRUE(Ask(block, "\\").found);
  // The Translation value appears only when the block holds at least one string entry.
  ExpectTranslation(block, false);
  ExpectString(block, std::string(kTable) + "OLESelfRegister", nullptr);
}

// String entries alone do not give a file a version; the version note is required, and the size is
// 0 without it.
TEST_F(FileVersionInfoFile, EntriesWithoutVersionNoteMakeNoBlock) {
  DWORD handle = 0;
  EXPECT_EQ(
      GetFileVersionInfoSizeA(Write({VersionStringNote("OLESelfRegister", "")}).c_str(), &handle),
      0u);
}

// Entries may come from several object files in any order; the first of equal keys is the one
// found, and notes a section and a segment both cover are taken once.
TEST_F(FileVersionInfoFile, EntriesFromSeveralNotesFirstOfEqualKeysWins) {
  // Two keys differ only in case and count as equal, so the query below must return "store", the
  // earlier one.
  const std::vector<ElfNote> notes = {
      VersionStringNote("FileDescription", "store"), VersionNote(1, 0, 0, 0),
      VersionStringNote("filedescription", "later"), VersionStringNote("Comments", "")};
  const std::string path = Write(notes);
  const Block block = BlockOf(path);
  ASSERT_FALSE(block.empty());
  ExpectString(block, std::string(kTable) + "FILEDESCRIPTION", "store");
  ExpectString(block, std::string(kTable) + "Comments", "");
  const Block covered = BlockOf(Write(notes, true));
  // Taking the doubly covered notes twice would enlarge the block, so equality shows that each was
  // used once.
  EXPECT_EQ(covered, block);

  std::vector<std::string> descs;
  ASSERT_TRUE(
      cvplat::ReadFileNotes(Write(notes, true), cvplat::kVersionStringNoteType, 8, 1024, &descs));
  // The raw reader does not merge equal keys: both descriptions come back in file order. Index 1
  // is missing because it is the version note, which has another type.
  EXPECT_EQ(descs, (std::vector<std::string>{notes[0].desc, notes[2].desc, notes[3].desc}));
}

// A malformed entry is left out of the block; the file's other entries stay.
TEST_F(FileVersionInfoFile, MalformedEntriesAreLeftOut) {
  const std::vector<ElfNote> good = {VersionNote(1, 0, 0, 0), VersionStringNote("Good", "yes")};
  // What the block looks like without a bad entry; comparing against it shows that a rejected one
  // leaves no trace.
  const Block reference = BlockOf(Write(good));
  // A well-formed descriptor is key, NUL, value, NUL, with a non-empty key and no further NUL. The
  // explicit lengths keep embedded NULs: 9 covers "Bad", a NUL and "value" but no final
  // terminator.
  const struct {
    const char* what;
    std::string desc;
  } kMalformed[] = {
      {"value without terminator", std::string("Bad\0value", 9)},
      {"no terminator at all", "Badvalue"},
      {"key only", std::string("Bad\0", 4)},
      {"empty key", std::string("\0value\0", 7)},
      {"a NUL inside the value", std::string("Bad\0va\0lue\0", 11)},
      {"empty descriptor", ""},
  };
  for (const auto& malformed : kMalformed) {
    SCOPED_TRACE(malformed.what);
    std::vector<ElfNote> notes = good;
    // Placed between the two good notes, so the reader has to step over it to reach "Good".
    notes.insert(notes.begin() + 1, ElfNote{cvplat::kVersionStringNoteType, malformed.desc});
    const Block block = BlockOf(Write(notes));
    EXPECT_EQ(block, reference);
    ExpectString(block, std::string(kTable) + "Bad", nullptr);
    ExpectString(block, std::string(kTable) + "Good", "yes");

    // With the malformed entry as the only one, the block still exists for the version but has no
    // Translation.
    const Block alone = BlockOf(Write({good[0], notes[1]}));
    ASSERT_FALSE(alone.empty());
    ExpectTranslation(alone, false);
  }
}

// Past either bound a file's entries are all dropped, not some of them.
TEST_F(FileVersionInfoFile, EntriesBeyondTheBoundsAreDropped) {
  // Keys are numbered from 0, so with a bound of 64 the last one that fits is Key63, and Key64
  // goes one over.
  std::vector<ElfNote> notes = {VersionNote(1, 0, 0, 0)};
  for (std::size_t i = 0; i < cvplat::kMaxVersionStrings; ++i) {
    notes.push_back(VersionStringNote("Key" + std::to_string(i), ""));
  }
  const Block full = BlockOf(Write(notes));
  ExpectString(full, std::string(kTable) + "Key63", "");
  notes.push_back(VersionStringNote("Key64", ""));
  const Block tooMany = BlockOf(Write(notes));
  ASSERT_FALSE(tooMany.empty());
  EXPECT_TRUE(Ask(tooMany, "\\").found);
  ExpectTranslation(tooMany, false);
  // Even the first key is gone, which shows that the list was dropped as a whole and not cut at
  // the bound.
  ExpectString(tooMany, std::string(kTable) + "Key0", nullptr);

  // "K", NUL, the value, NUL: exactly the bound.
  const std::string big(cvplat::kMaxVersionStringBytes - 3, 'x');
  // Key, two NULs and the value add up to 1 + 2 + (bound - 3), the bound itself, which still fits.
  // One more x in the next file goes over.
  ExpectString(BlockOf(Write({VersionNote(1, 0, 0, 0), VersionStringNote("K", big)})),
               std::string(kTable) + "K", big.c_str());
  const Block tooLarge =
      BlockOf(Write({VersionNote(1, 0, 0, 0), VersionStringNote("K", big + "x")}));
  ASSERT_FALSE(tooLarge.empty());
  ExpectTranslation(tooLarge, false);
}

TEST_F(FileVersionInfoFile, ReadFileNotesKeepsToItsBounds) {
  // The two string descriptors take 4 and 5 bytes, 9 in total; the version note between them has
  // another type and does not count.
  const std::string path =
      Write({VersionStringNote("A", "1"), VersionNote(1, 0, 0, 0), VersionStringNote("B", "22")});
  const struct {
    std::size_t maxCount;
    std::size_t maxTotal;
    bool read;
  } kBounds[] = {{2, 9, true}, {1, 9, false}, {2, 8, false}, {0, 0, false}};
  for (const auto& bounds : kBounds) {
    SCOPED_TRACE(testing::Message()
                 << bounds.maxCount << " notes, " << bounds.maxTotal << " bytes");
    // Filled beforehand to show that a refused read leaves the list alone, while a successful one
    // replaces its contents.
    std::vector<std::string> descs = {"untouched"};
    EXPECT_EQ(cvplat::ReadFileNotes(path, cvplat::kVersionStringNoteType, bounds.maxCount,
                                    bounds.maxTotal, &descs),
              bounds.read);
    const std::vector<std::string> expected =
        bounds.read ? std::vector<std::string>{{'A', '\0', '1', '\0'}, {'B', '\0', '2', '2', '\0'}}
                    : std::vector<std::string>{"untouched"};
    EXPECT_EQ(descs, expected);
  }
  std::vector<std::string> descs = {"untouched"};
  // No note of the requested type is a success with an empty list. A missing file and a null
  // output pointer, tried next, are failures.
  EXPECT_TRUE(cvplat::ReadFileNotes(path, 7, 2, 9, &descs));
  EXPECT_TRUE(descs.empty());
  EXPECT_FALSE(cvplat::ReadFileNotes(folder_.path() + "/missing.so", 3, 2, 9, &descs));
  EXPECT_FALSE(cvplat::ReadFileNotes(path, 3, 2, 9, nullptr));
}

// The size in the block's header bounds every read: one that says more than a block can hold is
// refused, and one cut short hides the entry it cuts.
TEST_F(FileVersionInfoFile, BlockSizeBoundsTheAnswers) {
  const Block block = BlockOf(Write(
      {VersionNote(1, 0, 0, 0), VersionStringNote("First", "1"), VersionStringNote("Last", "2")}));
  // Guarantees that bytes 4 to 7, which withSize overwrites, exist.
  ASSERT_GT(block.size(), 8u);
  // Returns a copy whose header states another size, kept as a DWORD at offset 4. The vector keeps
  // its real length, so the range check in Ask still measures the true buffer.
  const auto withSize = [&](DWORD size) {
    Block changed = block;
    std::memcpy(changed.data() + 4, &size, sizeof size);
    return changed;
  };
  const DWORD size = static_cast<DWORD>(block.size());
  for (const DWORD huge : {size + 0x10000u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(Ask(withSize(huge), "\\").found) << huge;
  }
  // Eight bytes end right after the size field and leave no room for the fixed info.
  EXPECT_FALSE(Ask(withSize(8), "\\").found);
  // Losing one or two bytes clips only the entry at the end, so "First" and the root must still be
  // answered.
  for (const DWORD cut : {size - 1, size - 2}) {
    SCOPED_TRACE(cut);
    const Block shorter = withSize(cut);
    EXPECT_TRUE(Ask(shorter, "\\").found);
    ExpectString(shorter, std::string(kTable) + "First", "1");
    ExpectString(shorter, std::string(kTable) + "Last", nullptr);
  }
}

}  // namespace
