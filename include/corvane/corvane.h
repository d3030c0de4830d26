// The configuration store's public contract: the platform types and runtime calls, every
// interface, the class and interface identifiers, and the status codes.
#pragma once

#include <platform/platform.h>

#include <corvane/errors.h>
#include <corvane/interfaces.h>

// Every client that includes this header refers to the library, so a linker that drops unused
// libraries keeps it, and its classes are registered with the object runtime when it loads.
extern "C" const int corvane_library_anchor;
namespace corvane_client {
[[gnu::used, maybe_unused]] static const int* const library_anchor = &corvane_library_anchor;
}  // namespace corvane_client
