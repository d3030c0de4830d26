// Scratch files for the version-note reader tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/scratch_folder.h"

namespace cvplat_test {

using Bytes = std::vector<std::uint8_t>;

// Writes value little-endian in width bytes at offset, growing the image as needed.
inline void Put(Bytes* bytes, std::size_t offset, std::uint64_t value, std::size_t width) {
  if (bytes->size() < offset + width) bytes->resize(offset + width);
  for (std::size_t i = 0; i < width; ++i) (*bytes)[offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

inline Bytes ReadWholeFile(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return {};
  Bytes bytes(static_cast<std::size_t>(size));
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) bytes.clear();
  return bytes;
}

// Replaces bytes [offset, offset + length) of the file with the same bytes of `source`.
inline void OverwriteFile(const std::string& path, const Bytes& source, std::size_t offset,
                          std::size_t length) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(reinterpret_cast<const char*>(source.data() + offset),
             static_cast<std::streamsize>(length));
  EXPECT_TRUE(file.good()) << path;
}

// Cutting a file down in place is far cheaper than writing each shorter copy anew.
inline void TruncateFile(const std::string& path, std::size_t size) {
  std::error_code error;
  std::filesystem::resize_file(path, size, error);
  EXPECT_FALSE(error) << path << ": " << error.message();
}

// A scratch folder that files of bytes are written into.
class ScratchFolder : public testing_support::ScratchFolder {
 public:
  ScratchFolder() : testing_support::ScratchFolder("cvplat-fv") {}

  std::string Write(const std::string& name, const Bytes& contents) const {
    const std::string file = path() + "/" + name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(contents.data()),
              static_cast<std::streamsize>(contents.size()));
    EXPECT_TRUE(out.good()) << file;
    return file;
  }
};

}  // namespace cvplat_test
