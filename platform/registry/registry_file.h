// Reading and writing the registry's text file. The format is described in registry_file.cpp.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "registry_tree.h"

namespace cvplat::registry_detail {

// Where and why a text is not a registry file.
struct RegistryTextError {
  std::size_t line = 0;            // counted from 1
  const char* reason = nullptr;    // a phrase for people, e.g. "a value before the first key"
};

// nullopt when the text is malformed in any way; such a file must never be overwritten. The
// first fault found is described in `error` when it is given.
std::optional<RegistryTree> ParseRegistryText(std::string_view text,
                                              RegistryTextError* error = nullptr);
std::string FormatRegistryText(const RegistryTree& tree);

}  // namespace cvplat::registry_detail
