// The smallest ELF file carrying a version note: a header, one note segment and the note. Tests
// place these where an installer action probes for versioned files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

inline void WriteVersionedFile(const std::string& path, std::uint16_t a, std::uint16_t b,
                               std::uint16_t c, std::uint16_t d) {
  std::vector<unsigned char> bytes(64 + 56 + 28, 0);
  const auto put = [&](std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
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
  put(64, 4, 4);        // PT_NOTE
  put(64 + 8, 120, 8);  // offset
  put(64 + 32, 28, 8);  // file size
  put(64 + 48, 4, 8);   // alignment
  put(120, 8, 4);
  put(124, 8, 4);
  put(128, 1, 4);
  const char owner[] = "Corvane";
  for (std::size_t i = 0; i < sizeof owner; ++i) bytes[132 + i] = static_cast<unsigned char>(owner[i]);
  put(140, a, 2);
  put(142, b, 2);
  put(144, c, 2);
  put(146, d, 2);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

inline void WriteUnversionedFile(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "not a program\n";
}

}  // namespace testing_support
