// File version information carried in ELF notes, all of owner "Corvane" in a section named
// ".note.corvane.version":
//   - type 1 (CVPLAT_FILE_VERSION): four little-endian 16-bit numbers, most significant part
//     first. One per library.
//   - type 3 (CVPLAT_FILE_VERSION_STRING): one string entry of the version information, the key
//     and the value each followed by a NUL. As many as the library needs.
// Every note is a multiple of 4 bytes and 4-byte aligned, so the notes that different object
// files place in the section form one chain the reader can walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cvplat {
struct FileVersion {
  std::uint16_t parts[4];
};

inline constexpr std::uint32_t kVersionNoteType = 1;
// Type 2 is the type library (platform/type_library_model.h).
inline constexpr std::uint32_t kVersionStringNoteType = 3;
// What a reader accepts of a file's string entries; a file with more has none.
inline constexpr std::size_t kMaxVersionStrings = 64;
inline constexpr std::size_t kMaxVersionStringBytes = 16 * 1024;  // descriptors together

// Reads the version note of an ELF file. False when the file cannot be read or carries no note.
bool ReadFileVersion(const std::string& path, FileVersion* out);
// Reads the descriptor of the first note of owner "Corvane" and the given type, when it is at
// most maxSize bytes. False when the file cannot be read or carries no such note. Memory running
// out throws std::bad_alloc, so that a caller can tell it from a file without the note.
bool ReadFileNote(const std::string& path, std::uint32_t type, std::size_t maxSize, std::string* desc);
// Reads the descriptors of every note of owner "Corvane" and the given type, in the order the
// file holds them, each note once even where sections and segments overlap. True, possibly with
// none, for a readable ELF file; false (and *descs untouched) when the file cannot be read as one,
// or carries more than maxCount such notes or more than maxTotal descriptor bytes in all.
bool ReadFileNotes(const std::string& path, std::uint32_t type, std::size_t maxCount,
                   std::size_t maxTotal, std::vector<std::string>* descs);
// The path of the shared object (or executable) that contains the given address.
std::string ModulePathOf(const void* address);

struct VersionNote {
  std::uint32_t nameSize;
  std::uint32_t descSize;
  std::uint32_t type;
  char name[8];  // "Corvane" and its terminator, already 4-byte aligned
  std::uint16_t parts[4];
};

// A string entry: descSize is the key, the value and their two terminators; the array is padded
// to 4 bytes with NULs that the descriptor does not count.
template <std::size_t DescSize>
struct VersionStringNote {
  std::uint32_t nameSize;
  std::uint32_t descSize;
  std::uint32_t type;
  char name[8];
  char desc[(DescSize + 3) / 4 * 4];
};

// A reader takes the first NUL of the descriptor as the end of the key, so neither string may
// hold one of its own, and an entry without a key would not be found.
template <std::size_t KeySize, std::size_t ValueSize>
constexpr bool IsVersionStringEntry(const char (&key)[KeySize], const char (&value)[ValueSize]) {
  if (KeySize < 2) return false;
  for (std::size_t i = 0; i + 1 < KeySize; ++i) {
    if (key[i] == '\0') return false;
  }
  for (std::size_t i = 0; i + 1 < ValueSize; ++i) {
    if (value[i] == '\0') return false;
  }
  return true;
}
}  // namespace cvplat

#define CVPLAT_VERSION_PASTE_(a, b) a##b
#define CVPLAT_VERSION_PASTE(a, b) CVPLAT_VERSION_PASTE_(a, b)

// Places a version note into the file being linked. Use once per library.
#define CVPLAT_FILE_VERSION(a, b, c, d)                                                   \
  __attribute__((section(".note.corvane.version"), used, aligned(4))) static const         \
      ::cvplat::VersionNote cvplat_file_version_note = {8, 8, ::cvplat::kVersionNoteType, \
                                                        "Corvane", {a, b, c, d}}

// Places one string entry of the version information into the file being linked; key and value
// are string literals. Use as often as needed, at most once per line.
#define CVPLAT_FILE_VERSION_STRING(key, value)                                               \
  static_assert(::cvplat::IsVersionStringEntry(key, value),                                  \
                "a version string needs a key, and neither part may hold a NUL");            \
  __attribute__((section(".note.corvane.version"), used, aligned(4))) static const           \
      ::cvplat::VersionStringNote<sizeof(key) + sizeof(value)> CVPLAT_VERSION_PASTE(         \
          cvplat_file_version_string_, __LINE__) = {                                         \
          8, sizeof(key) + sizeof(value), ::cvplat::kVersionStringNoteType, "Corvane",       \
          key "\0" value}
