// Creating stores, choosing the store file a command works on, and the read-change-save cycle
// of every edit.
#pragma once

#include "tools/corvane/object_model.h"

#include <functional>
#include <string>

namespace corvane_cli {

ComPtr<IZelConfigStore> CreateStore();

// The file a command reads when the user names none: the process default (CORVANEDEFAULT) when
// it is set, otherwise the master store. Throws the store's refusal when there is no master.
std::string ChooseStoreFile(const std::string& named);
// Where the choice came from, for `where`.
std::string StoreFileSource(const std::string& named);

// A new store read from file; throws the store's refusal.
ComPtr<IZelConfigStore> ReadStore(const std::string& file);

// Locks file, reads it, applies change (which returns what it did, for the user) and saves the
// store back atomically. A change that throws leaves the file untouched, and so does a dry run,
// which makes the change to the store read (so that every rule of the store still judges it) under
// the same lock, and does not save it.
std::string EditStore(const std::string& file, const std::function<std::string(IZelConfigStore*)>& change,
                      bool dryRun = false);

// The schema that comes with the tool, for `init`.
std::string ShippedSchemaFile();
inline constexpr const char* kSchemaFileName = "ZelConfigurationStore_1-6.xsd";

}  // namespace corvane_cli
