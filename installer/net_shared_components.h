// The package's ZelNetSharedComponentsDetection table: each row names a .NET framework folder and
// a shared-components version to probe for, and the properties that receive what was found.
#pragma once

#include <platform/msi.h>

#include <string>

namespace pelmora {

// `netRoot` is the published .NET standard root folder, ending in "/".
void ProcessNetSharedComponentsTable(MSIHANDLE session, const std::string& netRoot);

}  // namespace pelmora
