// Where the registry file lives and how it is read and replaced. Readers take no lock: a write
// replaces the file by rename, so a reader sees either the old or the new file whole. Writers
// serialise on an exclusive flock of "<file>.lock" and re-read the file under it, so concurrent
// writers in different processes lose nothing.
#pragma once

#include <platform/types.h>

#include <functional>
#include <string>

#include "registry_tree.h"

namespace cvplat::registry_detail {

// CORVANE_REGISTRY, or the machine-wide default when unset or empty.
std::string RegistryFileName();

// A missing file is an empty registry. ERROR_BADDB when the file is malformed,
// ERROR_ACCESS_DENIED when it cannot be read.
LONG LoadRegistry(const std::string& fileName, RegistryTree& tree);

// Applies `change` to the current contents under the writer lock. `change` returns a status and
// sets `changed` when the file must be rewritten. Nothing is written when the file is malformed
// (ERROR_BADDB), when `change` fails, or when nothing changed.
using RegistryChange = std::function<LONG(RegistryTree& tree, bool& changed)>;
LONG ModifyRegistry(const std::string& fileName, const RegistryChange& change);

}  // namespace cvplat::registry_detail
