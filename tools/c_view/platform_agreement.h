// The platform's values and checks in the generated C view.
#pragma once

#include <string>

namespace corvane::c_view {

// The platform's constants as C macros, VARENUM, and the identifiers of its interfaces.
std::string PlatformValues();
// C11 static assertions that the declarations of <platform/platform_c.h> have the sizes, offsets
// and function types the library was compiled with.
std::string PlatformChecks();

}  // namespace corvane::c_view
