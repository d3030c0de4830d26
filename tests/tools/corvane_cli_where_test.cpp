// where and register as a fresh or damaged machine shows them: registration into a registry
// folder that does not exist yet, a registration with parts missing, a malformed registry file and
// a store file that does not read.
#include <corvane/interface_ids.h>
#include <platform/guid.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include "tools/cli_fixture.h"

namespace cli_testing {
namespace {

constexpr const char* kRegistered = "registered: 28 classes with their ProgIDs, and the type library";

class WhereRegistrationTest : public CliTest {
 protected:
  // Registers the library the tool runs with and returns its path.
  std::string Register(const CliRunner& runner, const fs::path& registry) const {
    const CliResult result = runner.Run({"register"});
    EXPECT_EQ(result.status, 0) << Describe({"register"}, result);
    EXPECT_EQ(result.err, "");
    const std::regex said("registered (/\\S+) in the registry file " + registry.string() + "\n");
    std::smatch parts;
    EXPECT_TRUE(std::regex_match(result.out, parts, said)) << result.out;
    return parts.size() > 1 ? parts[1].str() : std::string();
  }

  // Deletes a key below HKEY_CLASSES_ROOT in one view, behind the tool's back.
  static void Delete(REGSAM view, const std::string& key) {
    HKEY classes = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, nullptr, 0, KEY_ALL_ACCESS | view, &classes), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeA(classes, key.c_str()), ERROR_SUCCESS) << key;
    RegCloseKey(classes);
  }
};

// On a fresh machine the registry's folder does not exist; registering makes it and succeeds.
TEST_F(WhereRegistrationTest, RegisterOnAFreshMachineMakesTheRegistryFolder) {
  const fs::path fresh = Folder() / "fresh" / "corvane" / "registry.txt";
  const CliRunner runner(fresh);
  const std::string library = Register(runner, fresh);
  for (const fs::path& made : {Folder() / "fresh", Folder() / "fresh" / "corvane"}) {
    struct stat info {};
    ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_mode & 07777, 0755u) << made;
  }
  const CliResult where = runner.Run({"where", "--json"});
  const Json report = ParsedOutput(where);
  EXPECT_EQ(report["registryFile"], fresh.string());
  EXPECT_EQ(report["registryFileState"], "exists");
  EXPECT_EQ(report["libraryRegistration"], Json({{"library", library}, {"state", kRegistered}}));

  EXPECT_EQ(runner.Run({"unregister"}).status, 0);
  EXPECT_EQ(ParsedOutput(runner.Run({"where", "--json"}))["libraryRegistration"],
            Json({{"library", library}, {"state", "not registered"}}));
}

// Entries removed or pointed elsewhere behind the tool's back are named one by one.
TEST_F(WhereRegistrationTest, PartRegistrationNamesWhatIsMissing) {
  Init();
  const std::string library = Register(runner_, RegistryFile());
  EXPECT_EQ(ParsedOutput(Succeed({"where", "--json"}))["libraryRegistration"]["state"], kRegistered);

  const std::string asset = cvplat::GuidToString(CLSID_ZelHardwareAsset);
  const std::string store = cvplat::GuidToString(CLSID_ZelConfigStore);
  const std::string libid = cvplat::GuidToString(LIBID_CORVANELib);
  Delete(KEY_WOW64_32KEY, "Corvane.ZelSession.1");
  Delete(KEY_WOW64_64KEY, "Corvane.ZelSession");
  Delete(KEY_WOW64_32KEY, "Corvane.ZelSession");
  Delete(KEY_WOW64_64KEY, "CLSID\\" + asset);
  Delete(KEY_WOW64_32KEY, "TypeLib\\" + libid);
  registry_.SetString(KEY_WOW64_64KEY, ("SOFTWARE\\Classes\\CLSID\\" + store + "\\InprocServer32").c_str(), nullptr,
                      "/elsewhere/libcorvane.so.1");

  const Json report = ParsedOutput(Succeed({"where", "--json"}));
  const Json& registration = report["libraryRegistration"];
  EXPECT_EQ(registration["library"], library);
  EXPECT_EQ(registration["state"], "partly registered: 5 of 115 entries are missing or name another file");
  std::vector<std::string> missing = registration.value("missing", std::vector<std::string>());
  std::sort(missing.begin(), missing.end());
  EXPECT_EQ(missing, (std::vector<std::string>{
                         "ProgID Corvane.ZelSession",
                         "ProgID Corvane.ZelSession.1 in the 32-bit view",
                         "class ZelConfigStore " + store + ", registered for /elsewhere/libcorvane.so.1",
                         "class ZelHardwareAsset " + asset,
                         "type library CORVANELib 1.6 " + libid,
                     }));

  // The tree for people lists them under the state.
  const std::string tree = Succeed({"where"}).out;
  EXPECT_NE(tree.find("libraryRegistration:\n  library: " + library +
                      "\n  state: partly registered: 5 of 115 entries are missing or name another file\n"
                      "  missing (5)\n    - "),
            std::string::npos)
      << tree;

  // Registering again completes it.
  Register(runner_, RegistryFile());
  EXPECT_EQ(ParsedOutput(Succeed({"where", "--json"}))["libraryRegistration"]["state"], kRegistered);
}

// A malformed registry file is named as such with its line and reason; nothing read from it is
// reported as missing, where exits with 1, and the file is left as it was.
TEST_F(WhereRegistrationTest, MalformedRegistryFileIsReportedWithItsLine) {
  const std::string text = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"ZelDataDir\"=sz:\"/data\"\nbroken\n";
  WriteAll(RegistryFile(), text);
  const std::string state = "malformed at line 3: a line that is not a key must start with @ or a quoted value name";

  const CliResult result = Run({"where", "--json"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "corvane: the registry file " + RegistryFile().string() + " cannot be used: " + state + "\n");
  const Json report = ParsedOutput(result);
  EXPECT_EQ(report["registryFileState"], state);
  const Json unknown = {{"view64", nullptr}, {"view32", nullptr}, {"state", "unknown: the registry file cannot be read"}};
  EXPECT_EQ(report["dataFolder"], unknown);
  EXPECT_EQ(report["masterStore"], unknown);
  EXPECT_EQ(report["libraryRegistration"]["state"], "unknown: the registry file cannot be read");
  EXPECT_EQ(report["actualLocation"]["file"], nullptr);

  const CliResult tree = Run({"where"});
  EXPECT_EQ(tree.status, 1);
  EXPECT_NE(tree.out.find("registryFileState: " + state + "\n"), std::string::npos) << tree.out;
  EXPECT_EQ(ReadAll(RegistryFile()), text);
}

// A store file that does not read: the report shows why, and where exits with 1 saying the same.
// What counts is the store a command would read: one named that reads is fine.
TEST_F(WhereRegistrationTest, UnreadableStoreFailsWhere) {
  Init();
  const fs::path other = Folder() / "other.xml";
  fs::copy_file(Master(), other);
  WriteAll(Master(), "<not a store");
  const CliResult result = Run({"where", "--json"});
  EXPECT_EQ(result.status, 1) << Describe({"where", "--json"}, result);
  const Json report = ParsedOutput(result);
  EXPECT_EQ(report["registryFileState"], "exists");
  EXPECT_EQ(report["actualLocation"]["file"], Master().string());
  const std::string state = report["actualLocation"].value("state", "");
  EXPECT_EQ(state.rfind("cannot read the store file " + Master().string() + ": ", 0), 0u) << state;
  EXPECT_EQ(state.find('\n'), std::string::npos) << state;
  EXPECT_EQ(result.err.rfind("corvane: cannot read the store file " + Master().string() + ":\n", 0), 0u) << result.err;

  const Json named = ParsedOutput(Succeed({"where", "--json", "--store", other.string()}));
  EXPECT_EQ(named["actualLocation"],
            Json({{"file", other.string()}, {"chosenBy", "--store"}, {"state", "reads as a valid store"}}));
}

}  // namespace
}  // namespace cli_testing
