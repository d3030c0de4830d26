// The fixed words of UsedInSession and Type. Values are matched without regard to letter case
// after conversion to the narrow (UTF-8) code page, and stored as the caller wrote them.
#pragma once

#include <string_view>

namespace corvane {

inline constexpr std::string_view kUsageNone = "None";
inline constexpr std::string_view kUsageOptional = "Optional";
inline constexpr std::string_view kUsageRequired = "Required";
inline constexpr std::string_view kApiReferenceType = "APIReference";

// True when text, in UTF-8, is word with ASCII letters compared case-insensitively.
bool IsWord(std::u16string_view text, std::string_view word);

// True for "None", "Optional" and "Required" in any letter case.
bool IsUsageWord(std::u16string_view text);

}  // namespace corvane
