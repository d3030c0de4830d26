// The configuration store's public contract: the platform types and runtime calls, every
// interface, the class and interface identifiers, and the status codes.
#pragma once

#ifndef __cplusplus
/* Included from C: the same contract as structs of function pointers (<corvane/interfaces_c.h>,
 * written by the build from the library's member tables). Define COBJMACROS before including
 * for the IZelXxx_Member(This, ...) call macros. */
#include <corvane/interfaces_c.h>

/* Referring to the library keeps it linked (see the C++ declaration below). */
extern const int corvane_library_anchor;
__attribute__((used, unused)) static const int* const corvane_client_library_anchor = &corvane_library_anchor;
#else

#include <platform/platform.h>

#include <corvane/errors.h>
#include <corvane/interfaces.h>

// Threads. The library makes no threads. The store and its collections are apartment-threaded;
// the sixteen element classes aggregate the free-threaded marshaler, so an element handed to
// another thread is called directly. Nothing in a store takes a lock, so:
// - One store and everything reachable from it (its collections, and every element obtained from
//   it or added to it) is used by one thread at a time, reads included: reading a collection by
//   position moves its cursor. Whoever hands an element to another thread makes the threads using
//   that store take turns.
// - Different stores may be used on different threads at the same time, and so may object
//   creation, error records (each thread has its own), registry reads and writes, collation and
//   the platform's process-wide caches.
// - Setting ProcessDefaultLocation sets the process environment variable CORVANEDEFAULT. Like any
//   setenv, it must not race with other threads reading the environment, which stores do (the
//   registry file's name, the collation locale).

// Every client that includes this header refers to the library, so a linker that drops unused
// libraries keeps it, and its classes are registered with the object runtime when it loads.
extern "C" const int corvane_library_anchor;
namespace corvane_client {
[[gnu::used, maybe_unused]] static const int* const library_anchor = &corvane_library_anchor;
}  // namespace corvane_client
#endif
