// Reading and writing the registry's text file. The format is described in registry_file.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "registry_tree.h"

namespace cvplat::registry_detail {

// nullopt when the text is malformed in any way; such a file must never be overwritten.
std::optional<RegistryTree> ParseRegistryText(std::string_view text);
std::string FormatRegistryText(const RegistryTree& tree);

}  // namespace cvplat::registry_detail
