// Key paths inside the registry stand-in: splitting, validation, case folding and the 32-bit view.
#pragma once

#include <platform/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cvplat::registry_detail {

inline constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";
inline constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";
inline constexpr std::string_view kSoftware = "SOFTWARE";
inline constexpr std::string_view kClasses = "Classes";
inline constexpr std::string_view kWow64Node = "WOW6432Node";

using KeyPath = std::vector<std::string>;

// ASCII-only folding: key and value names compare like this, whatever their encoding.
std::string FoldCase(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

// A well-formed key name is non-empty, at most 255 bytes, valid UTF-8 and free of control
// characters (the file keeps key names unescaped inside section headers).
bool IsValidKeyName(std::string_view name);

// Appends the backslash-separated segments of `relative` to `base`. An empty `relative` adds
// nothing. Returns false for empty segments (leading, trailing or doubled backslashes) and for
// invalid names.
bool AppendRelativePath(KeyPath& base, std::string_view relative);

std::string JoinPath(const KeyPath& path);
std::string FoldedKey(const KeyPath& path);

// The 32-bit view: HKLM\SOFTWARE\X is HKLM\SOFTWARE\WOW6432Node\X and HKLM\SOFTWARE\Classes\X
// is HKLM\SOFTWARE\Classes\WOW6432Node\X. Paths that name a WOW6432Node at any depth and paths
// outside HKLM\SOFTWARE are unchanged.
KeyPath MapTo32BitView(const KeyPath& native);

bool IsValidUtf8(std::string_view text);
// Length of the well-formed UTF-8 sequence starting at text[at], or 0 when it is ill-formed.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

}  // namespace cvplat::registry_detail
