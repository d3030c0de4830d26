// kinds and diff: what the tool can make, and what two store files hold differently.
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/kind_help.h"
#include "tools/corvane/store_access.h"
#include "tools/corvane/store_diff.h"

namespace corvane_cli {

// As diff(1) has it: 1 says the stores differ; a store that cannot be read is refused with 1 too,
// but says why on stderr.
constexpr int kDifferent = 1;

int RunKinds(bool json) {
  Print(json ? KindsJson().dump(2) + "\n" : KindsText());
  return kSuccess;
}

int RunDiff(const std::string& before, const std::string& after, bool json) {
  ComPtr<IZelConfigStore> old = ReadStore(before);
  ComPtr<IZelConfigStore> now = ReadStore(after);
  const std::vector<Difference> differences = CompareStores(old.get(), now.get());
  if (json) {
    Json list = Json::array();
    for (const Difference& difference : differences) list.push_back(DifferenceJson(difference));
    Print(list.dump(2) + "\n");
  } else {
    std::string text;
    for (const Difference& difference : differences) text += DifferenceLine(difference);
    Print(text);
  }
  return differences.empty() ? kSuccess : kDifferent;
}

}  // namespace corvane_cli
