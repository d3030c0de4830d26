// init, where and the library's revision: the machine's settings rather than a store's contents.
#include "tools/corvane/commands.h"
#include "tools/corvane/failure.h"
#include "tools/corvane/json_key.h"
#include "tools/corvane/registry_settings.h"
#include "tools/corvane/store_access.h"
#include "tools/corvane/store_view.h"

#include <platform/bstr_string.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace corvane_cli {
namespace {

namespace fs = std::filesystem;
constexpr const char* kDefaultDataFolder = "/var/lib/corvane";
constexpr const char* kMasterFileName = "ZelConfigurationStore.xml";

// Normalises by text alone, so dots are folded without following links and the path need not
// exist: /data/x/../y becomes /data/y. If the current folder cannot be found, the path comes back
// unchanged.
std::string Absolute(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

// A file that cannot be opened reads as empty, with no error.
std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets a machine setting unless both views already hold the value (or this is a dry run); says
// which.
std::string Settle(const MachineSetting& setting, const std::string& value, bool dryRun) {
  const SettingViews views = ReadSetting(setting);
  if (views.agreed() == value) return std::string(setting.value) + " is already " + value + "\n";
  if (!dryRun) WriteSetting(setting, value);
  return std::string(setting.value) + " set to " + value + " in both registry views\n";
}

}  // namespace

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

int RunInit(const InitOptions& options) {
  std::string report;
  const SettingViews dataViews = ReadSetting(kDataFolderSetting);
  const std::string dataFolder =
      Absolute(!options.dataDir.empty() ? options.dataDir : dataViews.agreed().value_or(kDefaultDataFolder));
  std::error_code error;
  // A dry run makes the same choices and says the same, and creates, copies and writes nothing.
  const bool write = !options.dryRun;
  if (!fs::is_directory(dataFolder, error)) {
    if (write && !fs::create_directories(dataFolder, error) && error)
      throw CommandFailure("cannot create the data folder " + dataFolder + ": " + error.message());
    report += "created the data folder " + dataFolder + "\n";
  }
  report += Settle(kDataFolderSetting, dataFolder, options.dryRun);

  const SettingViews masterViews = ReadSetting(kMasterStoreSetting);
  const std::string master = Absolute(
      !options.master.empty() ? options.master
                              : masterViews.agreed().value_or((fs::path(dataFolder) / kMasterFileName).string()));
  report += Settle(kMasterStoreSetting, master, options.dryRun);

  const fs::path shipped = ShippedSchemaFile();
  const fs::path schema = fs::path(dataFolder) / kSchemaFileName;
  if (fs::exists(schema, error) && Contents(schema) == Contents(shipped)) {
    report += "the schema is already in " + dataFolder + "\n";
  } else {
    if (write && !fs::copy_file(shipped, schema, fs::copy_options::overwrite_existing, error))
      throw CommandFailure("cannot copy the schema into " + dataFolder + ": " + error.message());
    report += "copied the schema " + std::string(kSchemaFileName) + " into " + dataFolder + "\n";
  }

  if (fs::exists(master, error)) {
    report += "the master store " + master + " already exists\n";
  } else {
    // Created after the settings are written: a store reads them when it is created.
    if (write) {
      ComPtr<IZelConfigStore> store = CreateStore();
      Check(store->Serialize(cvplat::Bstr::FromUtf8(master).get()), "cannot write the empty master store " + master);
    }
    report += "wrote an empty master store " + master + "\n";
  }
  if (options.dryRun) report += "dry run: nothing was written\n";
  Print(report);
  return kSuccess;
}

// The whole report, then status 1 when the registry file cannot be read or when a store command
// would fail to read its store (none set, conflicting settings, a file that does not read), with
// the reason a store command would give.
int RunWhere(const std::string& store, bool json) {
  Json where = Json::object();
  const std::string registry = RegistryFile();
  const cvplat::RegistryFileState registryState = cvplat::InspectRegistryFile();
  const bool registryReadable = registryState.status == ERROR_SUCCESS;
  where["registryFile"] = registry;
  where["registryFileState"] = DescribeRegistryFile(registryState);
  where["dataFolder"] = DescribeSetting(ReadSetting(kDataFolderSetting), true);
  where["masterStore"] = DescribeSetting(ReadSetting(kMasterStoreSetting), false);
  const char* processDefault = std::getenv("CORVANEDEFAULT");
  where["processDefault"] = (processDefault && *processDefault) ? Json(processDefault) : Json(nullptr);
  where["libraryRegistration"] = DescribeLibraryRegistration(registryReadable);

  Json actual = Json::object();
  bool storeReadable = false;
  std::string storeFailure;  // as a store command would report it, on its lines
  try {
    const std::string file = ChooseStoreFile(store);
    actual["file"] = file;
    actual["chosenBy"] = StoreFileSource(store);
    try {
      ComPtr<IZelConfigStore> read = ReadStore(file);
      cvplat::Bstr location;
      read->get_ActualLocation(location.put());
      actual["file"] = location.utf8();
      actual["state"] = "reads as a valid store";
      storeReadable = true;
    } catch (const CommandFailure& failure) {
      storeFailure = failure.what();
      actual["state"] = OneLine(failure.what());
    }
  } catch (const CommandFailure& failure) {
    storeFailure = failure.what();
    actual["file"] = nullptr;
    actual["state"] = OneLine(failure.what());
  }
  where["actualLocation"] = actual;
  Print(json ? where.dump(2) + "\n" : RenderTree(where));
  std::fflush(stdout);
  if (!registryReadable)
    throw CommandFailure("the registry file " + registry + " cannot be used: " + DescribeRegistryFile(registryState));
  if (!storeReadable) throw CommandFailure(storeFailure);
  return kSuccess;
}

std::string LibraryRevision() {
  // The revision is a property of a store object, so one is created just to ask; no store file is
  // read here.
  ComPtr<IZelConfigStore> store = CreateStore();
  cvplat::Bstr revision;
  Check(store->get_Revision(revision.put()), "cannot read the library's revision");
  return revision.utf8();
}

}  // namespace corvane_cli
