// What the fuzz targets share: a scratch folder of their own, files written into it, and a
// failed check that stops the run with a message libFuzzer keeps next to the input.
#pragma once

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

// A folder that lives as long as the process: libFuzzer ends by exit(), which runs no
// destructors of function-local objects reliably, so the folder is removed at exit instead.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    char pattern[] = "/tmp/corvane-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) Fail("no scratch folder");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return std::filesystem::path(made);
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
