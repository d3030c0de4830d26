// Small pieces of C text the C view is made of.
#pragma once

#include <platform/guid.h>

#include <cstdint>
#include <string>

namespace corvane::c_view {

std::string HexNumber(std::uint64_t value);
// `static const TYPE NAME = {...};`, marked unused: each file that includes the view has its own
// copy, passed by address as C callers do.
std::string Identifier(const std::string& type, const std::string& name, const GUID& value);

}  // namespace corvane::c_view
