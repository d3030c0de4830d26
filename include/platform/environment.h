// Process environment variables, read and written as narrow (UTF-8) strings.
#pragma once

#include <optional>
#include <string>

namespace cvplat {
std::optional<std::string> GetEnvironment(const std::string& name);
// Returns false when the variable could not be set.
bool SetEnvironment(const std::string& name, const std::string& value);
bool UnsetEnvironment(const std::string& name);
}  // namespace cvplat
