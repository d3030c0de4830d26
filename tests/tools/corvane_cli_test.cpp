// The machine side of the tool: setting up a machine with init, reporting the settings with
// where (missing, agreed and conflicting), and the tool's own command line (help, version and
// input it cannot use).
#include <regex>

#include "tools/cli_fixture.h"

namespace cli_testing {
namespace {

constexpr const char* kNoMaster =
    "no store file named (--store) and no master store:\n"
    "Corvane.ZelConfigStore.1: get_MasterLocation failed.  The registry key for the master configuration store "
    "does not exist or the file can not be found.   ";
// The same as where reports it: on one line, without the description's trailing blanks.
constexpr const char* kNoMasterLine =
    "no store file named (--store) and no master store: "
    "Corvane.ZelConfigStore.1: get_MasterLocation failed.  The registry key for the master configuration store "
    "does not exist or the file can not be found.";

class InitTest : public CliTest {};

TEST_F(InitTest, SetsUpTheMachineAndSaysSo) {
  const std::string data = DataFolder().string();
  const std::string master = Master().string();
  const CliResult result = Succeed({"init", "--data-dir", data});
  EXPECT_EQ(result.out, "created the data folder " + data + "\n" +                           //
                            "ZelDataDir set to " + data + " in both registry views\n" +       //
                            "MasterStore set to " + master + " in both registry views\n" +    //
                            "copied the schema " + kSchemaName + " into " + data + "\n" +     //
                            "wrote an empty master store " + master + "\n");
  EXPECT_EQ(ReadAll(DataFolder() / kSchemaName), ReadAll(kShippedSchema));

  // Both registry views hold each setting, so a store created afterwards uses them.
  const Json where = ParsedOutput(Succeed({"where", "--json"}));
  EXPECT_EQ(where["registryFile"], RegistryFile().string());
  EXPECT_EQ(where["registryFileState"], "exists");
  EXPECT_EQ(where["dataFolder"], Json({{"view64", data}, {"view32", data}, {"state", "ok"}}));
  EXPECT_EQ(where["masterStore"],
            Json({{"view64", master}, {"view32", master}, {"state", "ok"}}));
  EXPECT_EQ(where["processDefault"], nullptr);
  EXPECT_EQ(where["actualLocation"],
            Json({{"file", master}, {"chosenBy", "master store"}, {"state", "reads as a valid store"}}));

  // The master store is empty and passes its own check.
  EXPECT_EQ(Succeed({"validate", master}).out, "valid\n");
  const Json store = ParsedOutput(Succeed({"show", "--json"}));
  for (const char* collection :
       {"publishedApis", "softwareModules", "hardwareAssets", "sessions", "driverSessions", "logicalNames"})
    EXPECT_EQ(store[collection], Json::array()) << collection;
}

TEST_F(InitTest, SecondRunFindsEverythingInPlaceAndChangesNothing) {
  Init();
  const std::vector<fs::path> files = {RegistryFile(), DataFolder() / kSchemaName, Master()};
  std::vector<std::string> before;
  for (const fs::path& file : files) before.push_back(ReadAll(file));

  // Without --data-dir the folder the registry names is the one to check.
  const CliResult again = Succeed({"init"});
  const std::string data = DataFolder().string();
  EXPECT_EQ(again.out, "ZelDataDir is already " + data + "\n" + "MasterStore is already " + Master().string() +
                           "\n" + "the schema is already in " + data + "\n" + "the master store " +
                           Master().string() + " already exists\n");
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ReadAll(files[i]), before[i]) << files[i];
}

// where reports everything; when the store cannot be read it then exits with 1, saying why in
// the words a store command would use.
class WhereTest : public CliTest {
 protected:
  Json WhereWithoutStore() const {
    const CliResult result = Run({"where", "--json"});
    const Json where = ParsedOutput(result);
    EXPECT_EQ(result.status, 1) << Describe({"where", "--json"}, result);
    // The message's lines, each without its trailing blanks, joined as where joins them.
    std::string joined = result.err;
    for (size_t at = joined.find('\n'); at != std::string::npos; at = joined.find('\n', at)) {
      size_t end = at;
      while (end > 0 && joined[end - 1] == ' ') --end;
      const bool last = at + 1 == joined.size();
      joined.replace(end, at + 1 - end, last ? "\n" : joined[end - 1] == ':' ? " " : ": ");
      if (last) break;
    }
    EXPECT_EQ(joined, "corvane: " + where["actualLocation"].value("state", "") + "\n");
    return where;
  }
};

TEST_F(WhereTest, NothingSetIsReportedAndStoreCommandsSayWhy) {
  const Json where = WhereWithoutStore();
  EXPECT_EQ(where["registryFileState"], "does not exist yet (nothing is set)");
  const Json missing = {{"view64", nullptr}, {"view32", nullptr}, {"state", "missing: neither registry view names it"}};
  EXPECT_EQ(where["dataFolder"], missing);
  EXPECT_EQ(where["masterStore"], missing);
  EXPECT_EQ(where["actualLocation"], Json({{"file", nullptr}, {"state", kNoMasterLine}}));

  const CliResult show = Run({"show"});
  EXPECT_EQ(show.status, 1);
  EXPECT_EQ(show.out, "");
  EXPECT_EQ(show.err, std::string("corvane: ") + kNoMaster + "\n");
  EXPECT_FALSE(fs::exists(RegistryFile())) << "where and show must not write the registry";
}

// One view changed behind the tool's back: the store refuses the setting, and where says so.
struct ConflictCase {
  const char* key;
  const char* value;
  const char* report;  // where's entry for the setting
};

class WhereConflictTest : public WhereTest, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(WhereConflictTest, OneViewChangedIsAConflict) {
  Init();
  const ConflictCase& c = GetParam();
  const std::string elsewhere = (Folder() / "elsewhere").string();
  registry_.SetString(KEY_WOW64_32KEY, c.key, c.value, elsewhere);

  const Json where = WhereWithoutStore();
  const Json& setting = where[c.report];
  EXPECT_EQ(setting["view32"], elsewhere);
  EXPECT_NE(setting["view64"], elsewhere);
  EXPECT_EQ(setting["state"], "conflict: the 64-bit and 32-bit registry views differ, so the store refuses to use it");
  EXPECT_NE(where["actualLocation"].value("state", ""), "reads as a valid store");

  // A command that needs the store fails as where predicted (WhereWithoutStore), with the same words.
  const CliResult show = Run({"show"});
  EXPECT_EQ(show.status, 1) << Describe({"show"}, show);
  EXPECT_EQ(show.out, "");
  EXPECT_EQ(show.err, Run({"where"}).err);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, WhereConflictTest,
    ::testing::Values(ConflictCase{kMasterKey, "MasterStore", "masterStore"},
                      ConflictCase{kDataFolderKey, "ZelDataDir", "dataFolder"}),
    [](const auto& info) { return std::string(info.param.value); });

TEST_F(WhereConflictTest, MasterConflictIsTheStoresOwnRefusal) {
  Init();
  registry_.SetString(KEY_WOW64_32KEY, kMasterKey, "MasterStore", (Folder() / "elsewhere.xml").string());
  const Json where = WhereWithoutStore();
  EXPECT_EQ(where["actualLocation"],
            Json({{"file", nullptr},
                  {"state", "no store file named (--store) and no master store: "
                            "Corvane.ZelConfigStore.1: get_MasterLocation failed.  Unexpected error."}}));
}

class CommandLineTest : public CliTest {};

TEST_F(CommandLineTest, HelpOnEverySubcommandSucceeds) {
  for (const char* command :
       {"init", "where", "show", "resolve", "check", "validate", "add", "set", "remove", "bind", "serve", "register",
        "unregister"}) {
    const CliResult result = Run({command, "--help"});
    EXPECT_EQ(result.status, 0) << Describe({command, "--help"}, result);
    EXPECT_NE(result.out.find(command), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "") << command;
  }
  const CliResult top = Run({"--help"});
  EXPECT_EQ(top.status, 0);
  for (const char* command : {"init", "where", "show", "resolve", "validate", "add", "set", "remove", "bind", "serve"})
    EXPECT_NE(top.out.find(command), std::string::npos) << command;
}

TEST_F(CommandLineTest, VersionIsTheLibrarysRevision) {
  const CliResult result = Succeed({"--version"});
  EXPECT_TRUE(std::regex_match(result.out, std::regex(R"(corvane \d+\.\d+\.\d+\.\d+\n)"))) << result.out;
}

// Input the tool cannot use is a usage error: status 2, a reason on stderr, nothing on stdout.
// These are caught before any store is read (there is none here).
TEST_F(CommandLineTest, UnusableCommandLinesAreUsageErrors) {
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"frobnicate"},
      {"resolve"},
      {"set", "HardwareAssets/X", "Description"},
      {"show", "--colour"},
      {"add", "gizmo", "X"},
      {"add", "asset", "X", "Colour=red"},
      {"add", "asset", "X", "IOResourceDescriptor"},
      {"add", "asset", "X", "--member", R"({"Kind": "Real", "Name": "R"})"},
      {"add", "structure", "S", "--in", "SoftwareModules/M", "--member", "{not json"},
      {"bind", "S"},
  };
  for (const auto& args : lines) {
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, 2) << Describe(args, result);
    EXPECT_EQ(result.out, "") << Describe(args, result);
    EXPECT_NE(result.err, "") << Describe(args, result);
  }
}

// The value a class key holds under HKEY_CLASSES_ROOT (native view), read by this process from the
// registry file the tool wrote; empty when missing.
std::string ClassesValue(const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &handle) != ERROR_SUCCESS)
    return {};
  char buffer[4096] = {};
  DWORD size = sizeof buffer - 1;
  const LONG status = RegQueryValueExA(handle, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(handle);
  return status == ERROR_SUCCESS ? std::string(buffer) : std::string();
}

TEST_F(CommandLineTest, RegisterWritesTheLibrarysClassesAndUnregisterRemovesThem) {
  const CliResult registered = Succeed({"register"});
  const std::regex said(R"(registered (/\S+/libcorvane\.so[.0-9]*) in the registry file (\S+)\n)");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(registered.out, parts, said)) << registered.out;
  EXPECT_EQ(parts[2].str(), RegistryFile().string());
  const std::string library = parts[1].str();
  EXPECT_EQ(ClassesValue("Corvane.ZelConfigStore\\CurVer"), "Corvane.ZelConfigStore.1");
  EXPECT_EQ(ClassesValue("CLSID\\{22E6119E-D78D-4894-AB19-5FED17D4770A}\\InprocServer32"), library);

  const CliResult unregistered = Succeed({"unregister"});
  EXPECT_EQ(unregistered.out, "unregistered " + library + " in the registry file " + RegistryFile().string() + "\n");
  EXPECT_EQ(ClassesValue("Corvane.ZelConfigStore\\CurVer"), "");

  // Something that is no library of classes is refused with the reason.
  const CliResult refused = Run({"register", (Folder() / "registry.txt").string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("cannot load"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace cli_testing
