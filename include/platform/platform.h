// Everything of the platform stand-in a client of the objects needs, the type information that
// IDispatch::GetTypeInfo hands out included.
#pragma once

#include <platform/bstr.h>
#include <platform/collection_access.h>
#include <platform/errorinfo.h>
#include <platform/guid.h>
#include <platform/interfaces.h>
#include <platform/registry.h>
#include <platform/runtime.h>
#include <platform/typeinfo.h>
#include <platform/types.h>
#include <platform/variant.h>
