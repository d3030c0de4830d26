// show, resolve and validate: commands that read a store and change nothing.
#include "tools/corvane/command_views.h"
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/object_path.h"
#include "tools/corvane/registry_settings.h"
#include "tools/corvane/resolution_view.h"
#include "tools/corvane/store_access.h"
#include "tools/corvane/store_view.h"
#include "tools/corvane/suggestion.h"
#include "tools/corvane/warning_report.h"

#include <corvane/resolve.h>
#include <platform/bstr_string.h>
#include <platform/xml.h>

#include <filesystem>

namespace corvane_cli {
namespace {

using cvplat::Bstr;

void Output(const Json& value, bool json, const TreeOptions& tree = {}) {
  Print(json ? value.dump(2) + "\n" : RenderTree(value, tree));
}

// The logical or session name nearest to one that does not resolve. The index answers only for
// names it holds, so this reads the store; a store that does not read offers nothing.
std::string NearestResolvable(const std::string& file, const std::string& name) {
  std::vector<std::string> names;
  try {
    ComPtr<IZelConfigStore> store = ReadStore(file);
    for (const char* collection : {"LogicalNames", "Sessions"})
      for (std::string& each : EntrySegments(*OpenStoreCollection(store.get(), collection)))
        names.push_back(std::move(each));
  } catch (const CommandFailure&) {
    return {};
  }
  return DidYouMean(name, names);
}

}  // namespace

Json ShowJson(IZelConfigStore* store, const std::string& what) {
  if (what.empty()) return DescribeStore(store);
  PathTarget target = ResolvePath(store, what);
  return target.object ? DescribeObject(target.object.get()) : DescribeCollection(*target.collection);
}

int RunShow(const ShowOptions& options) {
  const std::string file = ChooseStoreFile(options.store);
  ComPtr<IZelConfigStore> store = ReadStore(file);
  Output(ShowJson(store.get(), options.what), options.json, TreeOptions{options.all, options.depth});
  return kSuccess;
}

// Through the library's resolve index: a driver loader's question costs one look-up, not a read
// of the whole store file.
Json ResolveJson(const std::string& file, const std::string& name) {
  corvane::Resolution resolution;
  const HRESULT hr = corvane::ResolveInFile(file, name, &resolution);
  if (hr == E_ZELCONFIG_SESSION_NOT_FOUND) {
    StoreRefusal refusal = TakeRefusal(hr);
    std::string message = "\"" + name + "\" does not resolve:\n" + refusal.description;
    throw CommandFailure(message + NearestResolvable(file, name), std::move(refusal));
  }
  Check(hr, "cannot read the store file " + file);
  return DescribeResolution(resolution);
}

int RunResolve(const ResolveOptions& options) {
  const Json answer = ResolveJson(ChooseStoreFile(options.store), options.name);
  Print(options.json ? answer.dump(2) + "\n" : ResolutionTree(answer));
  return kSuccess;
}

int RunValidate(const std::string& file) {
  std::string reason;
  const cvplat::xml::Document document = LoadStoreDocument(file);
  // Every reason the schema gives, not only the first, when the data folder holds the schema.
  if (const auto dataFolder = ReadSetting(kDataFolderSetting).agreed()) {
    const std::string schemaFile = (std::filesystem::path(*dataFolder) / kSchemaFileName).string();
    if (auto schema = cvplat::xml::Schema::Load(schemaFile, &reason)) {
      std::vector<std::string> reasons;
      if (!schema->ValidateAll(document, &reasons)) {
        std::string message;
        for (const std::string& each : reasons) message.append(file).append(": ").append(each).append("\n");
        message.pop_back();
        throw CommandFailure(message);
      }
    }
  }
  // Then what the store itself says of it: references, names and values beyond the schema.
  ReadStore(file);
  // A valid store can still be a mistaken one; what check warns of, validate tells too.
  const std::vector<StoreWarning> warnings = FindStoreWarnings(document);
  if (warnings.empty()) {
    Print("valid\n");
  } else {
    const std::string count = std::to_string(warnings.size());
    Print(WarningsAsText(file, warnings) + "valid, with " + count + (warnings.size() == 1 ? " warning\n" : " warnings\n"));
  }
  return kSuccess;
}

}  // namespace corvane_cli
