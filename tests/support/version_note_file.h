// The smallest ELF files carrying notes (of owner "Corvane" unless a note says otherwise): a header, one note segment and the
// notes, and if asked a section table whose one note section covers the same notes. Tests place
// these where an installer action probes for versioned files, and read version blocks from them.
#pragma once

#include <platform/version.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

struct ElfNote {
  std::uint32_t type;
  std::string desc;
  std::string owner = "Corvane";
};

inline ElfNote VersionNote(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
  std::string desc;
  for (const std::uint16_t part : {a, b, c, d}) {
    desc += static_cast<char>(part & 0xFF);
    desc += static_cast<char>(part >> 8);
  }
  return {cvplat::kVersionNoteType, desc};
}

// Key and value with their terminators, as CVPLAT_FILE_VERSION_STRING lays them out.
inline ElfNote VersionStringNote(const std::string& key, const std::string& value) {
  return {cvplat::kVersionStringNoteType, key + '\0' + value + '\0'};
}

inline std::string NoteFileBytes(const std::vector<ElfNote>& notes, bool alsoInSectionTable = false) {
  constexpr std::size_t kNotesAt = 64 + 56;
  std::vector<unsigned char> bytes(kNotesAt, 0);
  const auto put = [&](std::size_t at, std::uint64_t value, int width) {
    if (bytes.size() < at + width) bytes.resize(at + width, 0);
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  const auto pad = [&](std::size_t alignment) {
    while (bytes.size() % alignment != 0) bytes.push_back(0);
  };
  const unsigned char ident[] = {0x7F, 'E', 'L', 'F', 2 /*64-bit*/, 1 /*LSB*/, 1 /*version*/};
  for (std::size_t i = 0; i < sizeof ident; ++i) bytes[i] = ident[i];
  put(16, 3, 2);   // shared object
  put(18, 62, 2);  // x86-64
  put(20, 1, 4);
  put(32, 64, 8);  // program headers right after the header
  put(52, 64, 2);
  put(54, 56, 2);
  put(56, 1, 2);
  for (const ElfNote& note : notes) {
    const std::size_t at = bytes.size();
    put(at, note.owner.size() + 1, 4);
    put(at + 4, note.desc.size(), 4);
    put(at + 8, note.type, 4);
    bytes.insert(bytes.end(), note.owner.begin(), note.owner.end());
    bytes.push_back(0);
    pad(4);
    bytes.insert(bytes.end(), note.desc.begin(), note.desc.end());
    pad(4);
  }
  const std::size_t notesSize = bytes.size() - kNotesAt;
  put(64, 4, 4);  // PT_NOTE
  put(64 + 8, kNotesAt, 8);
  put(64 + 32, notesSize, 8);
  put(64 + 48, 4, 8);  // alignment
  if (alsoInSectionTable) {
    pad(8);
    const std::size_t table = bytes.size();
    bytes.resize(table + 2 * 64, 0);
    put(40, table, 8);
    put(58, 64, 2);
    put(60, 2, 2);              // the null section and the note section
    put(table + 64 + 4, 7, 4);  // SHT_NOTE
    put(table + 64 + 24, kNotesAt, 8);
    put(table + 64 + 32, notesSize, 8);
    put(table + 64 + 48, 4, 8);  // alignment
  }
  return std::string(bytes.begin(), bytes.end());
}

inline void WriteNoteFile(const std::string& path, const std::vector<ElfNote>& notes,
                          bool alsoInSectionTable = false) {
  const std::string bytes = NoteFileBytes(notes, alsoInSectionTable);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteVersionedFile(const std::string& path, std::uint16_t a, std::uint16_t b,
                               std::uint16_t c, std::uint16_t d) {
  WriteNoteFile(path, {VersionNote(a, b, c, d)});
}

inline void WriteUnversionedFile(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "not a program\n";
}

}  // namespace testing_support
