// ReadFileVersion on small ELF images built here, to reach the layouts this program's own file
// does not have: 32-bit files, notes behind other notes, 8-byte note padding, notes found only
// through program headers, and extended section counts.
#include <elf.h>
#include <gtest/gtest.h>
#include <platform/version.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_version_test_support.h"

namespace {

using cvplat::FileVersion;
using cvplat_test::Bytes;
using cvplat_test::Put;

// Appends zeros until the size is a multiple of alignment, which must not be 0.
void PadTo(Bytes* bytes, std::size_t alignment) {
  while (bytes->size() % alignment != 0) bytes->push_back(0);
}

// One ELF note before encoding; the sizes in its header are derived from owner and desc.
struct Note {
  std::string owner;  // the terminator is added when encoding
  std::uint32_t type;
  Bytes desc;
};

// The size of kVersion at 4-byte padding: 12 bytes of header, 8 of owner with its terminator and 8
// of descriptor.
constexpr std::uint64_t kVersionNoteSize = 28;
const Note kGnuNote = {"GNU", 3, {1, 2, 3, 4, 5}};
// The descriptor holds four 16-bit parts, low byte first: 0x34, 0x12 reads as 0x1234 and 0x01,
// 0x80 as 0x8001. Values with the top bit set would expose a sign extension.
const Note kVersion = {"Corvane", 1, {0x34, 0x12, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x80}};
// The near misses below reuse kVersion.desc, so they must stay after kVersion: objects in one
// source file are initialized in order of definition.
const Note kWrongType = {"Corvane", 2, kVersion.desc};
const Note kWrongOwner = {"Corvanx", 1, kVersion.desc};
// Six bytes hold three parts where four are needed.
const Note kShortDesc = {"Corvane", 1, {1, 0, 2, 0, 3, 0}};
// Begins with the whole expected owner name, which catches a comparison that only looks at a
// prefix.
const Note kLongerOwner = {"Corvanes", 1, kVersion.desc};

// Lays the notes end to end. With padding 8 the descriptor of kVersion starts 24 bytes into its
// note, while with 4 it starts at 20, so a reader that assumes the wrong padding picks up the
// wrong bytes.
Bytes EncodeNotes(const std::vector<Note>& notes, std::size_t padding) {
  Bytes bytes;
  for (const Note& note : notes) {
    const std::size_t start = bytes.size();
    // The stored sizes count the owner's terminator but no padding. For kGnuNote they are 4 and 5,
    // although its descriptor takes up 8 bytes.
    Put(&bytes, start, note.owner.size() + 1, 4);
    Put(&bytes, start + 4, note.desc.size(), 4);
    Put(&bytes, start + 8, note.type, 4);
    bytes.insert(bytes.end(), note.owner.begin(), note.owner.end());
    bytes.push_back(0);
    PadTo(&bytes, padding);
    bytes.insert(bytes.end(), note.desc.begin(), note.desc.end());
    PadTo(&bytes, padding);
  }
  return bytes;
}

// The defaults describe a well-formed 64-bit little-endian image with one note section and no
// program header. A case changes only the members it is about.
struct ImageShape {
  bool is64 = true;
  std::uint8_t byteOrder = ELFDATA2LSB;
  bool sectionTable = true;
  std::uint32_t sectionType = SHT_NOTE;
  std::uint64_t noteAlignment = 4;
  bool noteSegment = false;
  // Stores 0 in e_shnum and the real count in sh_size of section 0, the ELF form for counts too
  // large for the header field.
  bool extendedSectionCount = false;
  std::uint16_t sectionEntrySizeCut = 0;  // bytes taken off the real entry size
  // For kGnuNote and kVersion the notes take 24 + 28 = 52 bytes. A cut of 32 leaves 20, fewer than
  // the 21 that the first note needs even without its padding.
  std::uint64_t sectionSizeCut = 0;       // bytes of the notes left outside the note section
};

// Header, optional program header, notes, then a section table [null, notes].
Bytes BuildImage(const ImageShape& shape, const Bytes& notes) {
  // Width of the file offsets e_phoff and e_shoff in the chosen class.
  const std::size_t word = shape.is64 ? 8 : 4;
  const std::size_t headerSize = shape.is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
  const std::size_t segmentEntry = shape.is64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
  const std::size_t sectionEntry = shape.is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);

  Bytes image(headerSize, 0);
  image[EI_MAG0] = ELFMAG0;
  image[EI_MAG1] = ELFMAG1;
  image[EI_MAG2] = ELFMAG2;
  image[EI_MAG3] = ELFMAG3;
  image[EI_CLASS] = shape.is64 ? ELFCLASS64 : ELFCLASS32;
  image[EI_DATA] = shape.byteOrder;
  image[EI_VERSION] = EV_CURRENT;
  // Field offsets of the two header layouts.
  const std::size_t phoffAt =
      shape.is64 ? offsetof(Elf64_Ehdr, e_phoff) : offsetof(Elf32_Ehdr, e_phoff);
  const std::size_t shoffAt =
      shape.is64 ? offsetof(Elf64_Ehdr, e_shoff) : offsetof(Elf32_Ehdr, e_shoff);
  // From here on e_phentsize, e_phnum, e_shentsize and e_shnum are adjacent 16-bit fields in both
  // layouts, so adding 2, 4 and 6 reaches the other three.
  const std::size_t phentAt =
      shape.is64 ? offsetof(Elf64_Ehdr, e_phentsize) : offsetof(Elf32_Ehdr, e_phentsize);

  const std::size_t segmentTable = shape.noteSegment ? image.size() : 0;
  if (shape.noteSegment) image.resize(image.size() + segmentEntry);
  // Starting the notes on a multiple of 8 makes padding counted from the start of the notes agree
  // with padding counted from the start of the file, for both alignments in use.
  PadTo(&image, 8);
  const std::size_t notesAt = image.size();
  image.insert(image.end(), notes.begin(), notes.end());
  PadTo(&image, 8);

  // Room for the entry was reserved before the notes, but it is filled in now because it needs
  // their final offset.
  if (shape.noteSegment) {
    Put(&image, phoffAt, segmentTable, word);
    Put(&image, phentAt, segmentEntry, 2);  // e_phentsize, then e_phnum
    Put(&image, phentAt + 2, 1, 2);
    // p_type comes first in both layouts and needs no offset. The fields below differ in position
    // and width, hence the two branches.
    Put(&image, segmentTable, PT_NOTE, 4);
    if (shape.is64) {
      Put(&image, segmentTable + offsetof(Elf64_Phdr, p_offset), notesAt, 8);
      Put(&image, segmentTable + offsetof(Elf64_Phdr, p_filesz), notes.size(), 8);
      Put(&image, segmentTable + offsetof(Elf64_Phdr, p_align), shape.noteAlignment, 8);
    } else {
      Put(&image, segmentTable + offsetof(Elf32_Phdr, p_offset), notesAt, 4);
      Put(&image, segmentTable + offsetof(Elf32_Phdr, p_filesz), notes.size(), 4);
      Put(&image, segmentTable + offsetof(Elf32_Phdr, p_align), shape.noteAlignment, 4);
    }
  }

  if (shape.sectionTable) {
    const std::size_t table = image.size();
    // Both entries start zeroed. Entry 0 stays the null section and gets a value only for the
    // extended count.
    image.resize(table + 2 * sectionEntry, 0);
    const std::size_t notesEntry = table + sectionEntry;
    Put(&image, shoffAt, table, word);
    Put(&image, phentAt + 4, sectionEntry - shape.sectionEntrySizeCut, 2);  // e_shentsize
    Put(&image, phentAt + 6, shape.extendedSectionCount ? 0 : 2, 2);        // e_shnum
    if (shape.is64) {
      if (shape.extendedSectionCount) Put(&image, table + offsetof(Elf64_Shdr, sh_size), 2, 8);
      Put(&image, notesEntry + offsetof(Elf64_Shdr, sh_type), shape.sectionType, 4);
      Put(&image, notesEntry + offsetof(Elf64_Shdr, sh_offset), notesAt, 8);
      // Only the size recorded in the section shrinks; the notes remain in the image, so a reader
      // that ran past the section would still find the version.
      Put(&image, notesEntry + offsetof(Elf64_Shdr, sh_size), notes.size() - shape.sectionSizeCut,
          8);
      Put(&image, notesEntry + offsetof(Elf64_Shdr, sh_addralign), shape.noteAlignment, 8);
    } else {
      if (shape.extendedSectionCount) Put(&image, table + offsetof(Elf32_Shdr, sh_size), 2, 4);
      Put(&image, notesEntry + offsetof(Elf32_Shdr, sh_type), shape.sectionType, 4);
      Put(&image, notesEntry + offsetof(Elf32_Shdr, sh_offset), notesAt, 4);
      Put(&image, notesEntry + offsetof(Elf32_Shdr, sh_size), notes.size() - shape.sectionSizeCut,
          4);
      Put(&image, notesEntry + offsetof(Elf32_Shdr, sh_addralign), shape.noteAlignment, 4);
    }
  }
  return image;
}

struct ImageCase {
  const char* name;
  ImageShape shape;
  std::vector<Note> notes;
  bool found;
};

// Applies one adjustment to a default shape, so that a case can be written inline in the table.
// The parameter is a plain function pointer, which only a lambda without captures converts to.
ImageShape Shape(void (*adjust)(ImageShape*)) {
  ImageShape shape;
  adjust(&shape);
  return shape;
}

// The names become test names, so they must be unique and made of letters, digits or underscores.
const ImageCase kCases[] = {
    {"Elf64", {}, {kVersion}, true},
    {"Elf32", Shape([](ImageShape* s) { s->is64 = false; }), {kVersion}, true},
    {"BehindAnotherNote", {}, {kGnuNote, kWrongType, kVersion}, true},
    {"Elf32BehindAnotherNote",
     Shape([](ImageShape* s) { s->is64 = false; }),
     {kGnuNote, kVersion},
     true},
    {"EightBytePadding",
     Shape([](ImageShape* s) { s->noteAlignment = 8; }),
     {kGnuNote, kVersion},
     true},
    {"OnlyInNoteSegment",
     Shape([](ImageShape* s) {
       s->sectionTable = false;
       s->noteSegment = true;
     }),
     {kGnuNote, kVersion},
     true},
    {"Elf32OnlyInNoteSegment",
     Shape([](ImageShape* s) {
       s->is64 = false;
       s->sectionTable = false;
       s->noteSegment = true;
     }),
     {kVersion},
     true},
    {"ExtendedSectionCount",
     Shape([](ImageShape* s) { s->extendedSectionCount = true; }),
     {kVersion},
     true},
    // The first note claims more than its section holds; what follows the section is not a note.
    {"NoteOverrunsItsSection",
     Shape([](ImageShape* s) { s->sectionSizeCut = kVersionNoteSize + 4; }),
     {kGnuNote, kVersion},
     false},
    {"WrongType", {}, {kWrongType}, false},
    {"WrongOwner", {}, {kWrongOwner}, false},
    {"LongerOwner", {}, {kLongerOwner}, false},
    {"ShortDescriptor", {}, {kShortDesc}, false},
    {"NoNotes", {}, {}, false},
    {"NotInANoteSection",
     Shape([](ImageShape* s) { s->sectionType = SHT_PROGBITS; }),
     {kVersion},
     false},
    {"BigEndian", Shape([](ImageShape* s) { s->byteOrder = ELFDATA2MSB; }), {kVersion}, false},
    {"SectionEntriesTooSmall",
     Shape([](ImageShape* s) { s->sectionEntrySizeCut = 1; }),
     {kVersion},
     false},
    {"Elf32SectionEntriesTooSmall",
     Shape([](ImageShape* s) {
       s->is64 = false;
       s->sectionEntrySizeCut = 1;
     }),
     {kVersion},
     false},
};

// GoogleTest finds this through the argument's namespace and prints the case name in messages in
// place of the raw bytes of the struct.
void PrintTo(const ImageCase& c, std::ostream* out) {
  *out << c.name;
}

class FileVersionElfImage : public ::testing::TestWithParam<ImageCase> {
 protected:
  cvplat_test::ScratchFolder folder_;
};

TEST_P(FileVersionElfImage, FindsOnlyTheVersionNote) {
  const ImageCase& c = GetParam();
  ASSERT_FALSE(folder_.path().empty());
  // The same alignment pads the notes and is declared in the headers, so the two agree in each
  // case.
  const Bytes image = BuildImage(c.shape, EncodeNotes(c.notes, c.shape.noteAlignment));
  // The nines are a sentinel: after a failed read the first part must still be 9.
  FileVersion version{{9, 9, 9, 9}};
  ASSERT_EQ(cvplat::ReadFileVersion(folder_.Write("image.so", image), &version), c.found);
  if (c.found) {
    EXPECT_EQ(version.parts[0], 0x1234);
    EXPECT_EQ(version.parts[1], 0x0000);
    EXPECT_EQ(version.parts[2], 0xFFFF);
    EXPECT_EQ(version.parts[3], 0x8001);
  } else {
    EXPECT_EQ(version.parts[0], 9);
  }
}

INSTANTIATE_TEST_SUITE_P(FileVersion, FileVersionElfImage, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ImageCase>& info) {
                           return std::string(info.param.name);
                         });

// Every prefix of a valid image: the reader must stay inside the file whatever it is told.
TEST(FileVersionElfImagePrefix, EveryTruncationIsHandled) {
  cvplat_test::ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  for (const bool is64 : {true, false}) {
    ImageShape shape;
    shape.is64 = is64;
    // Notes are reachable through the segment near the front and the section table at the end. As
    // the file shrinks the table is lost first, which forces the reader onto the other route.
    shape.noteSegment = true;
    const Bytes image = BuildImage(shape, EncodeNotes({kGnuNote, kVersion}, 4));
    const std::string path = folder.Write("prefix.so", image);
    // Counts from image.size() - 1 down to 0 without wrapping the unsigned value. Going downwards
    // lets one file be cut again and again without writing it anew.
    for (std::size_t size = image.size(); size-- > 0;) {
      cvplat_test::TruncateFile(path, size);
      FileVersion version{{9, 9, 9, 9}};
      // Either answer is accepted at each size, but a reported version must be the complete one.
      if (cvplat::ReadFileVersion(path, &version)) {
        EXPECT_EQ(version.parts[0], 0x1234) << size;
        EXPECT_EQ(version.parts[3], 0x8001) << size;
      }
    }
  }
}

}  // namespace
