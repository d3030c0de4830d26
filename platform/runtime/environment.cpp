// Process environment access on top of getenv/setenv/unsetenv.
//
// Names that are empty or contain '=' cannot be represented in the environment block, and an
// embedded NUL would silently cut a name or value short, so such requests are refused instead.
#include <platform/environment.h>

#include <cstdlib>

namespace cvplat {
namespace {

bool IsValidName(const std::string& name) {
  return !name.empty() && name.find('=') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::optional<std::string> GetEnvironment(const std::string& name) {
  if (!IsValidName(name)) return std::nullopt;
  // Copied at once: the pointer is invalidated by the next change to the variable.
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool SetEnvironment(const std::string& name, const std::string& value) {
  if (!IsValidName(name) || value.find('\0') != std::string::npos) return false;
  return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool UnsetEnvironment(const std::string& name) {
  if (!IsValidName(name)) return false;
  return ::unsetenv(name.c_str()) == 0;
}

}  // namespace cvplat
