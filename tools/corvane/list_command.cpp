// ls: the names one level below a path, one a line, for people and for the shell's completion.
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/listed_name.h"
#include "tools/corvane/object_path.h"
#include "tools/corvane/store_access.h"

#include <string>
#include <vector>

namespace corvane_cli {

int RunLs(const LsOptions& options) {
  ComPtr<IZelConfigStore> store = ReadStore(ChooseStoreFile(options.store));
  std::vector<std::string> names;
  if (options.path.empty()) {
    names = StoreCollectionNames();
  } else {
    PathTarget target = ResolvePath(store.get(), options.path);
    if (target.object) {
      for (const ChildCollection& child : KindOf(target.object.get())->children) names.push_back(child.name);
    } else {
      // By position, so that the order is the one #N counts in.
      const long count = target.collection->Count();
      for (long position = 1; position <= count; ++position)
        names.push_back(SegmentOf(target.collection->At(position).get()));
    }
  }
  std::string text;
  for (const std::string& name : names) text.append(ListedName(name)).append(1, '\n');
  Print(text);
  return kSuccess;
}

}  // namespace corvane_cli
