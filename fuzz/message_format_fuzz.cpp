// The message formatter against a plain reading of its rules: %1..%9 take the inserts once,
// "%%" is "%", a line break is one blank, anything else is copied.
#include <platform/message_format.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"

namespace {

std::string Expected(std::string_view pattern, const std::vector<std::string>& inserts) {
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const std::string_view rest = pattern.substr(i);
    if (rest.size() >= 2 && rest[0] == '%' && rest[1] >= '1' && rest[1] <= '9') {
      const auto index = static_cast<std::size_t>(rest[1] - '1');
      if (index < inserts.size()) out += inserts[index];
      i += 2;
    } else if (rest.substr(0, 2) == "%%") {
      out += '%';
      i += 2;
    } else if (rest.substr(0, 2) == "\r\n") {
      out += ' ';
      i += 2;
    } else {
      out += rest[0] == '\n' ? ' ' : rest[0];
      i += 1;
    }
  }
  return out;
}

}  // namespace

// The input is the pattern and up to nine inserts, separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() < 10) {
    const std::size_t end = input.find('\0', start);
    parts.emplace_back(input.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const std::string pattern = parts.front();
  const std::vector<std::string> inserts(parts.begin() + 1, parts.end());
  const std::string formatted = cvplat::FormatMessageText(pattern, inserts);
  fuzz_support::Check(formatted == Expected(pattern, inserts), "formatted text differs");
  return 0;
}
