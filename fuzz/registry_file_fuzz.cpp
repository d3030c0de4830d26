// The registry file parser. A file it accepts is written back in a form that reads back to the
// same text; a file it refuses fails every call with ERROR_BADDB and is left byte for byte.
#include <platform/registry.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/registry/registry_file.h"

using cvplat::registry_detail::FormatRegistryText;
using cvplat::registry_detail::ParseRegistryText;
using fuzz_support::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<cvplat::registry_detail::RegistryTree> tree = ParseRegistryText(text);
  if (tree) {
    const std::string written = FormatRegistryText(*tree);
    const auto reread = ParseRegistryText(written);
    Check(reread.has_value(), "the written form of an accepted file is refused");
    Check(FormatRegistryText(*reread) == written, "writing what was read back changes the file");
  }

  // The same through the Reg* calls on a file of that content.
  static const std::string file = (fuzz_support::ScratchFolder() / "registry.txt").string();
  setenv("CORVANE_REGISTRY", file.c_str(), 1);
  fuzz_support::WriteFile(file, text);
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key);
  if (key != nullptr) RegCloseKey(key);
  if (tree) {
    Check(opened == ERROR_SUCCESS, "an accepted file cannot be opened");
    return 0;
  }
  Check(opened == ERROR_BADDB, "a refused file opens");
  // Writes to a refused file are refused too, and leave it as it was.
  const BYTE value[4] = {1, 0, 0, 0};
  Check(RegSetValueExA(HKEY_CURRENT_USER, "V", 0, REG_DWORD, value, sizeof value) == ERROR_BADDB,
        "a write to a refused file is not refused");
  Check(fuzz_support::ReadFile(file) == text, "a refused file was changed");
  return 0;
}
