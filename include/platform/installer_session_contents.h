// Views into an installer session that the platform itself does not offer, for tools and tests:
// every property of the session and every temporary row added to its package.
#pragma once

#include <platform/msi.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cvplat {

// Empty for a handle that is not a session.
std::map<std::string, std::string> MsiSessionProperties(MSIHANDLE session);

struct MsiTemporaryRow {
  std::string table;
  std::vector<std::optional<std::string>> fields;  // in column order; nullopt is a null field
};
// In the order they were added.
std::vector<MsiTemporaryRow> MsiSessionTemporaryRows(MSIHANDLE session);

}  // namespace cvplat
