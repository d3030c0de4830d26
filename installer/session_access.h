// Reading and writing installer properties with a log line for each, and adding folders to the
// package's Directory table for the rest of the installation.
#pragma once

#include <platform/msi.h>

#include <string>

namespace pelmora {

// Property values are read into buffers of this many characters, terminator included.
inline constexpr DWORD kPropertyBufferSize = 260;

// Sends "ZelPaths: " + text to the installer log as an information message.
void LogInfo(MSIHANDLE session, const std::string& text);
// True with *value set when the property holds a value that fits; *value is untouched otherwise.
bool GetInstallerProperty(MSIHANDLE session, const std::string& name, std::string* value);
void SetInstallerProperty(MSIHANDLE session, const std::string& name, const std::string& value);
// A temporary Directory row (name, "TARGETDIR", "."); a row of that name already there stays.
void AddTemporaryDirectory(MSIHANDLE session, const std::string& name);

std::string EnsureTrailingSeparator(std::string text);

}  // namespace pelmora
