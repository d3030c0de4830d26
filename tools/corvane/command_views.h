// What the reading commands print, as data: the one place each is computed, for the command line
// and for the configuration page's API alike.
#pragma once

#include "tools/corvane/object_model.h"
#include "tools/corvane/store_warnings.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace corvane_cli {

// `show WHAT --json`: the whole store when what is empty.
Json ShowJson(IZelConfigStore* store, const std::string& what);

// `resolve NAME --json`, through the library's resolve index. Throws the refusal resolve prints,
// with the nearest name that does resolve.
Json ResolveJson(const std::string& file, const std::string& name);

// `check`'s warnings; throws when the file does not read as a store.
std::vector<StoreWarning> CheckWarnings(const std::string& file);

// One name of `ls PATH`: a collection (of the store or of an entry) or an entry of a collection.
struct ListedEntry {
  std::string name;                        // the path segment that names it
  ComPtr<IUnknown> object;                 // the entry; null for a collection
  std::unique_ptr<Collection> collection;  // the collection; null for an entry
};

struct ListedLevel {
  size_t total = 0;  // how many names the level holds
  std::vector<ListedEntry> entries;
};

// The names one level below path, in ls's order, from offset on and at most limit of them.
ListedLevel ListLevel(IZelConfigStore* store, const std::string& path, size_t offset, size_t limit);

}  // namespace corvane_cli
