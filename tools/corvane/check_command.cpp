// check: what a store file holds that the store accepts but its author almost certainly did not
// mean. The file must read as a store first; a refusal is no warning.
#include "tools/corvane/command_views.h"
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/store_access.h"
#include "tools/corvane/warning_report.h"

namespace corvane_cli {

std::vector<StoreWarning> CheckWarnings(const std::string& file) {
  const cvplat::xml::Document document = LoadStoreDocument(file);
  ReadStore(file);
  return FindStoreWarnings(document);
}

int RunCheck(const CheckOptions& options) {
  if (!options.file.empty() && !options.store.empty() && options.file != options.store)
    throw CommandFailure("name the store file either as FILE or with --store, not both", kUsage);
  const std::string file = ChooseStoreFile(options.file.empty() ? options.store : options.file);
  const std::vector<StoreWarning> warnings = CheckWarnings(file);
  Print(options.json ? WarningsAsJson(warnings).dump(2) + "\n" : WarningsAsText(file, warnings));
  return warnings.empty() || !options.strict ? kSuccess : kRefused;
}

}  // namespace corvane_cli
