// Key handles: heap objects naming a key by path, validated on every use so that a closed or
// foreign handle yields ERROR_INVALID_HANDLE instead of undefined behaviour.
#pragma once

#include <platform/registry.h>

#include <optional>

#include "registry_path.h"

struct RegistryKeyHandle {
  // The native path; the 32-bit view is applied when the key is looked up, so sub-keys opened
  // from this handle get the same mapping.
  cvplat::registry_detail::KeyPath path;
  bool view32 = false;
  REGSAM access = 0;
};

namespace cvplat::registry_detail {

HKEY NewKeyHandle(RegistryKeyHandle key);
// A copy of the handle's state, or nullopt for a null, closed or unknown handle.
std::optional<RegistryKeyHandle> LookupKeyHandle(HKEY handle);
// Predefined keys are never freed; closing them succeeds and does nothing.
LONG CloseKeyHandle(HKEY handle);

}  // namespace cvplat::registry_detail
