// Where the registry file lives and how it is read and replaced. Readers take no lock: a write
// replaces the file by rename, so a reader sees either the old or the new file whole. Writers
// serialise on an exclusive flock of "<file>.lock" and re-read the file under it, so concurrent
// writers in different processes lose nothing.
//
// The parsed file is kept in memory and shared by every call until the file changes; each call
// still checks the file (identity, size and times), so a change by another process is seen by
// the next call.
#pragma once

#include <platform/types.h>

#include <functional>
#include <memory>
#include <string>

#include "registry_tree.h"

namespace cvplat::registry_detail {

// A parsed registry that no one modifies any more; it stays valid as long as it is held.
using RegistrySnapshot = std::shared_ptr<const RegistryTree>;

// CORVANE_REGISTRY, or the machine-wide default when unset or empty.
std::string RegistryFileName();

// The registry as the file holds it now (or as the calling thread's batch has changed it). A
// missing file is an empty registry. ERROR_BADDB when the file is malformed, too large or not a
// regular file, ERROR_ACCESS_DENIED when it cannot be read.
LONG LoadRegistry(const std::string& fileName, RegistrySnapshot& tree);

// Applies `change` to the current contents under the writer lock. `change` returns a status and
// sets `changed` when the file must be rewritten; when it fails it must leave the tree as it was.
// Nothing is written when the file is malformed (ERROR_BADDB), when `change` fails, or when
// nothing changed. Inside a batch the change is kept in memory until the batch commits.
using RegistryChange = std::function<LONG(RegistryTree& tree, bool& changed)>;
LONG ModifyRegistry(const std::string& fileName, const RegistryChange& change);

}  // namespace cvplat::registry_detail
