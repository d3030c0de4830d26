// The configuration store's public contract: the platform types and runtime calls, every
// interface, the class and interface identifiers, and the status codes.
#pragma once

#include <platform/platform.h>

#include <corvane/errors.h>
#include <corvane/interfaces.h>
