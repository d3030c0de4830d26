// What the fuzz targets share: a scratch folder of their own, files written into it, and a
// failed check that stops the run with a message libFuzzer keeps next to the input.
#pragma once

#include <errno.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace fuzz_support {

// Aborts with `what`; libFuzzer then saves the input as a crash.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "behaviour check failed: %s\n", what);
  std::abort();
}

inline void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

// A folder of the target's own inside the working folder (the build tree, under ctest and
// make fuzz), emptied when the process starts. libFuzzer ends the process without running exit
// handlers, so a fresh folder under /tmp would be left behind by every run.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path path =
        std::filesystem::current_path() / (std::string(program_invocation_short_name) + ".scratch");
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    std::filesystem::create_directories(path, ignored);
    if (!std::filesystem::is_directory(path)) Fail("no scratch folder");
    return path;
  }();
  return folder;
}

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("scratch file not written");
}

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fuzz_support
