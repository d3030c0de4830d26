// ls: the names one level below a path, one a line, for people and for the shell's completion.
#include "tools/corvane/command_views.h"
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/listed_name.h"
#include "tools/corvane/object_path.h"
#include "tools/corvane/store_access.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace corvane_cli {

// Lists one page of a level: the store's collections for an empty path, an entry's child
// collections, or a collection's entries. total counts the whole level, whatever the page; an
// offset past the end gives no entries.
ListedLevel ListLevel(IZelConfigStore* store, const std::string& path, size_t offset, size_t limit) {
  ListedLevel level;
  // Testing index >= offset first keeps the subtraction from wrapping, and comparing the
  // difference avoids offset + limit, which could overflow with a limit as large as RunLs passes.
  // Offset 20 and limit 10 take indexes 20 to 29.
  auto wanted = [&](size_t index) { return index >= offset && index - offset < limit; };
  if (path.empty()) {
    const std::vector<std::string> names = StoreCollectionNames();
    level.total = names.size();
    for (size_t i = 0; i < names.size(); ++i)
      if (wanted(i)) level.entries.push_back({names[i], nullptr, OpenStoreCollection(store, names[i])});
    return level;
  }
  PathTarget target = ResolvePath(store, path);
  if (target.object) {
    const std::vector<ChildCollection>& children = KindOf(target.object.get())->children;
    level.total = children.size();
    for (size_t i = 0; i < children.size(); ++i)
      if (wanted(i)) level.entries.push_back({children[i].name, nullptr, children[i].open(target.object.get())});
    return level;
  }
  // By position, so that the order is the one #N counts in.
  const long count = target.collection->Count();
  // A negative count becomes 0; cast as it is, it would turn into a huge size.
  level.total = static_cast<size_t>(std::max(count, 0L));
  for (size_t i = offset; i < level.total && i - offset < limit; ++i) {
    // At counts from 1, i from 0.
    ComPtr<IUnknown> entry = target.collection->At(static_cast<long>(i) + 1);
    level.entries.push_back({SegmentOf(entry.get()), entry, nullptr});
  }
  return level;
}

int RunLs(const LsOptions& options) {
  ComPtr<IZelConfigStore> store = ReadStore(ChooseStoreFile(options.store));
  std::string text;
  // The text is gathered whole, so a failure midway prints no partial list.
  for (const ListedEntry& entry : ListLevel(store.get(), options.path, 0, std::numeric_limits<size_t>::max()).entries)
    text.append(ListedName(entry.name)).append(1, '\n');
  Print(text);
  return kSuccess;
}

}  // namespace corvane_cli
