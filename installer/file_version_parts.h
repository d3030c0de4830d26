// The first three parts of a file's version, as decimal texts.
#pragma once

#include <string>

namespace pelmora {

struct VersionParts {
  std::string major;
  std::string minor;
  std::string build;
};

// All three empty when the file carries no version information.
VersionParts ReadFileVersionParts(const std::string& path);

// True when something other than a folder exists at the path.
bool FileExists(const std::string& path);

}  // namespace pelmora
