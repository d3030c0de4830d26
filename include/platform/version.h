// File version information carried in an ELF note section.
//
// Layout: a note in a section named ".note.corvane.version" with owner name "Corvane", type 1
// and a descriptor of four little-endian 16-bit numbers, most significant part first.
#pragma once

#include <cstdint>
#include <string>

namespace cvplat {
struct FileVersion {
  std::uint16_t parts[4];
};

inline constexpr std::uint32_t kVersionNoteType = 1;

// Reads the version note of an ELF file. False when the file cannot be read or carries no note.
bool ReadFileVersion(const std::string& path, FileVersion* out);
// Reads the descriptor of the first note of owner "Corvane" and the given type, when it is at
// most maxSize bytes. False when the file cannot be read or carries no such note.
bool ReadFileNote(const std::string& path, std::uint32_t type, std::size_t maxSize, std::string* desc);
// The path of the shared object (or executable) that contains the given address.
std::string ModulePathOf(const void* address);

struct VersionNote {
  std::uint32_t nameSize;
  std::uint32_t descSize;
  std::uint32_t type;
  char name[8];  // "Corvane" and its terminator, already 4-byte aligned
  std::uint16_t parts[4];
};
}  // namespace cvplat

// Places a version note into the file being linked. Use once per library.
#define CVPLAT_FILE_VERSION(a, b, c, d)                                                   \
  __attribute__((section(".note.corvane.version"), used, aligned(4))) static const         \
      ::cvplat::VersionNote cvplat_file_version_note = {8, 8, ::cvplat::kVersionNoteType, \
                                                        "Corvane", {a, b, c, d}}
