// What binding a session to a software module does to the session's settings.
//
// A module declares settings (data components) with a UsedInSession of "Required", "Optional" or
// "None". Binding copies the required ones into the session, and the required members of the
// module's "Configurable Initial Settings" structure into a structure of that name; binding the
// same module again refreshes the copies without touching the values the session chose; binding
// another module, or none, first removes what a module brought. All steps go through the public
// interfaces, so the collections' own rules apply; a step a rule refuses is skipped and leaves no
// error record behind.
#pragma once

#include <corvane/corvane.h>

namespace corvane {

// The name of the structure in which a module groups its configurable initial settings.
inline constexpr std::u16string_view kConfigurableInitialSettings = u"Configurable Initial Settings";
// Reserved name of the temporary member that keeps a structure from running empty while its
// members are replaced.
inline constexpr std::u16string_view kPlaceholderName =
    u"TemporaryVariable_8C216EB2-FD09-493b-BE70-C72AAF87C640";

enum class SettingsLevel { TopLevel, Nested };

// First binding: copies the module's required settings into the session. Fails with E_FAIL only
// when a copy cannot be made.
HRESULT CopyModuleSettings(IZelDataComponentCollection* source, IZelDataComponentCollection* destination,
                           SettingsLevel level);
// Removes what a module brought: required and optional settings and the configurable structure.
void RemoveModuleSettings(IZelDataComponentCollection* destination);
// The same module bound again: descriptive properties refreshed, values kept, settings whose
// definition changed replaced, settings the module dropped removed. Always succeeds.
void RefreshModuleSettings(IZelDataComponentCollection* source, IZelDataComponentCollection* destination,
                           SettingsLevel level);
// Refreshes one session setting from the module's definition; E_FAIL when the kind, the units or
// the referenced API no longer match.
HRESULT RefreshSetting(IZelDataComponent* moduleSetting, IZelDataComponent* sessionSetting);
// A new data component of the same kind with the same value and descriptive properties (a
// structure without members, ReadOnly false). E_FAIL for an element of no known kind.
HRESULT CloneDataComponent(IZelDataComponent* element, IZelDataComponent** copy);

}  // namespace corvane
