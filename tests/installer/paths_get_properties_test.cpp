// ZelPathsGetProperties over registry contents, session properties, probe files and bitness.
// This program runs twice, once answering 64-bit Windows and once 32-bit; each case is for one
// of the two and is skipped in the other run.
#include <stdlib.h>

#include <algorithm>
#include <optional>

#include "installer/action_run.h"
#include "support/version_note_file.h"

namespace {

using pelmora_test::Outcome;
using pelmora_test::Scene;
using pelmora_test::Windows64;
using Properties = std::map<std::string, std::string>;
using Changes = std::map<std::string, std::optional<std::string>>;  // nullopt: must not be set

// Runs ZelPathsGetProperties on prepared scenes and compares the properties, log lines and
// temporary rows it leaves. Cases lists the inputs and their effects, RunCase puts registry values
// and files in place and runs the action, and the table test applies a case's changes to Baseline
// before comparing the complete property map. Texts carry "@" until a scene exists, because its
// folder is not known earlier. The later tests set up their scenes by hand to check the log order,
// directory rows, detection table and bitness.
constexpr REGSAM k32 = KEY_WOW64_32KEY;
constexpr REGSAM k64 = KEY_WOW64_64KEY;
// Some cases spell this key SOFTWARE\ZEL. Registry key names ignore case, so both spellings reach
// the same key.
constexpr char kZel[] = "Software\\ZEL";
constexpr char kDravon[] = "SOFTWARE\\DRAVON_Alliance\\DRAVON\\CurrentVersion";
// Starts with a slash because it is appended to roots written without a trailing one, such as
// "@/zel64".
constexpr char kProbe[] = "/bin/ZelSharedComponentVersion.dll";

// A string value to store before the run. The view decides whether it lands in the 32-bit or the
// 64-bit side of the registry.
struct Value {
  REGSAM view;
  const char* key;
  const char* name;
  std::string text;  // "@" is the scene's folder
};

// A file to create before the run. The parts are used only when versioned is true, so unversioned
// entries leave them empty.
struct Probe {
  std::string path;  // "@" is the scene's folder
  bool versioned;
  std::uint16_t parts[4];
};

// One row of the table. The bitness selects the run that executes it, which is why two rows can
// share the name "no keys at all". Registry, session and probes are the inputs, and changes states
// only what differs from the baseline.
struct PathsCase {
  const char* name;
  bool windows64;
  std::vector<Value> registry;
  std::vector<std::pair<std::string, std::string>> session;  // set before the run; "" removes
  std::vector<Probe> probes;
  Changes changes;  // against the baseline of the bitness, all of the session's properties
};

// Has to match the property table that RunCase adds. The session's properties are compared as a
// whole, so an entry present on one side only fails every case of that run that does not override
// it.
const Properties kPackageProperties = {{"ProgramFilesFolder", "/pf32/"},
                                       {"ProgramFiles64Folder", "/pf64/"},
                                       {"CommonAppDataFolder", "/common/"}};

// The properties expected when nothing is registered and the session holds no root: the detection
// flags are NO and the folders are built from the package's program files and data folders.
Properties Baseline(bool windows64) {
  Properties p = kPackageProperties;
  p["ZELSHAREDCOMPONENTSDETECTED"] = "NO";
  p["ZELSTANDARDROOTDIRDETECTED"] = "NO";
  p["ZELNETSTANDARDROOTDIRDETECTED"] = "NO";
  // Folder properties end with a slash and the environment path does not: "/pf32/" gives
  // "/pf32/ZEL Foundation/ZEL/" as the root and "/pf32/ZEL Foundation/ZEL/bin" as the path.
  p["ZELSTANDARDROOTDIR"] = "/pf32/ZEL Foundation/ZEL/";
  p["ZELNETSTANDARDROOTDIR"] = "/pf32/ZEL Foundation/ZEL/Microsoft.NET/";
  p["ZELDATADIR"] = "/common/ZEL Foundation/ZEL/";
  p["ZELSTANDARDROOTENVPATH"] = "/pf32/ZEL Foundation/ZEL/bin";
  if (windows64) {
    p["ZELSHAREDCOMPONENTSDETECTED64"] = "NO";
    p["ZELSTANDARDROOTDIRDETECTED64"] = "NO";
    p["ZELNETSTANDARDROOTDIRDETECTED64"] = "NO";
    p["ZELSTANDARDROOTDIR64"] = "/pf64/ZEL Foundation/ZEL/";
    p["ZELNETSTANDARDROOTDIR64"] = "/pf64/ZEL Foundation/ZEL/Microsoft.NET/";
    p["ZELSTANDARDROOT64ENVPATH"] = "/pf64/ZEL Foundation/ZEL/bin";
  } else {
    // On 32-bit Windows the 64-bit folders get a fixed placeholder, and the 64-bit flags and
    // environment path are not set at all. ZELDRAVONDIR is missing from both baselines because it
    // is published only when a value is registered.
    p["ZELSTANDARDROOTDIR64"] = "/ZelDummy/";
    p["ZELNETSTANDARDROOTDIR64"] = "/ZelDummy/";
    p["ZELDRAVONDIR64"] = "/ZelDummy/";
  }
  return p;
}

const std::string k259(259, 'r');  // with its terminator, exactly fills a 260-character buffer
// One character more leaves no room for the terminator. Cases that need a path replace the first
// character with a slash, so "/" + k260.substr(1) is still 260 characters long.
const std::string k260(260, 'r');

// The registered root "@/zel" in the 32-bit view with everything that follows from it.
Changes Root32(const std::string& root) {
  // The root is passed without a trailing slash, since each line adds its own tail: "@/zel" gives
  // "@/zel/" and "@/zel/Data/". The shared components flag is left out because it depends on the
  // probe file, not on the registered root.
  return {{"ZELSTANDARDROOTDIRDETECTED", "YES"},
          {"ZELSTANDARDROOTDIR", root + "/"},
          {"ZELNETSTANDARDROOTDIR", root + "/Microsoft.NET/"},
          {"ZELDATADIR", root + "/Data/"},
          {"ZELSTANDARDROOTENVPATH", root + "/bin"}};
}

// Works on a copy of base, and entries of more win. Root32("@/zel") expects "@/zel/Data/" for
// ZELDATADIR, for example, and a case with a registered data folder replaces that with "@/data".
Changes With(Changes base, const Changes& more) {
  for (const auto& [name, value] : more) base[name] = value;
  return base;
}

// Both bitnesses share this table, which is built at the first call. Some rows show which values
// get a separator: a registered .NET root "@/net" is published as "@/net/", while the data and
// DRAVON folders are published as read.
const std::vector<PathsCase>& Cases() {
  // The fields of a row are name, bitness, registry, session, probes and changes. An empty last
  // field expects the plain baseline, which is how a row shows that its input was ignored. A root
  // held in the session moves the .NET folder and the environment path, but neither the data
  // folder nor the detection flag; a root registered in the 32-bit view moves them all.
  static const std::vector<PathsCase> cases = {
      {"no keys at all", false, {}, {}, {}, {}},
      {"no keys and no program files folders: the tails stand alone",
       false,
       {},
       {{"ProgramFilesFolder", ""}, {"CommonAppDataFolder", ""}},
       {},
       {{"ProgramFilesFolder", std::nullopt},
        {"CommonAppDataFolder", std::nullopt},
        {"ZELSTANDARDROOTDIR", "ZEL Foundation/ZEL/"},
        {"ZELNETSTANDARDROOTDIR", "ZEL Foundation/ZEL/Microsoft.NET/"},
        {"ZELDATADIR", "ZEL Foundation/ZEL/"},
        {"ZELSTANDARDROOTENVPATH", "ZEL Foundation/ZEL/bin"}}},
      {"held root without separator is kept and gets one",
       false,
       {},
       {{"ZELSTANDARDROOTDIR", "/held/root"}},
       {},
       {{"ZELSTANDARDROOTDIR", "/held/root/"},
        {"ZELNETSTANDARDROOTDIR", "/held/root/Microsoft.NET/"},
        {"ZELSTANDARDROOTENVPATH", "/held/root/bin"}}},
      {"registered root without separator, versioned probe; the registry beats a held root",
       false,
       {{k32, kZel, "ZELStandardRootDir", "@/zel"}},
       {{"ZELSTANDARDROOTDIR", "/held/"}},
       {{"@/zel/bin/ZelSharedComponentVersion.dll", true, {3, 4, 5, 6}}},
       With(Root32("@/zel"), {{"ZELSHAREDCOMPONENTSDETECTED", "YES"},
                              {"YRBVERSIONMAJOR", "3"},
                              {"YRBVERSIONMINOR", "4"},
                              {"YRBVERSIONBUILD", "5"}})},
      {"registered root, probe file missing",
       false,
       {{k32, kZel, "ZELStandardRootDir", "@/zel/"}},
       {},
       {{"@/zel/bin/other.dll", true, {1, 2, 3, 4}}},
       Root32("@/zel")},
      {"registered root, probe file without version information",
       false,
       {{k32, kZel, "ZELStandardRootDir", "@/zel/"}},
       {},
       {{std::string("@/zel") + kProbe, false, {}}},
       With(Root32("@/zel"), {{"ZELSHAREDCOMPONENTSDETECTED", "YES"}})},
      {"registered data folder, .NET root and DRAVON folder, published as read",
       false,
       {{k32, kZel, "ZELStandardRootDir", "@/zel"},
        {k32, "SOFTWARE\\ZEL", "ZelDataDir", "@/data"},
        {k32, kZel, "ZelNetStandardRootDir", "@/net"},
        {k32, kDravon, "DRAVONPATH", "@/dravon"}},
       {},
       {},
       With(Root32("@/zel"), {{"ZELDATADIR", "@/data"},
                              {"ZELNETSTANDARDROOTDIRDETECTED", "YES"},
                              {"ZELNETSTANDARDROOTDIR", "@/net/"},
                              {"ZELDRAVONDIR", "@/dravon"}})},
      {"a registered data folder counts only with a registered root",
       false,
       {{k32, "SOFTWARE\\ZEL", "ZelDataDir", "@/data"}},
       {},
       {},
       {}},
      {"the 64-bit view is not read on 32-bit Windows",
       false,
       {{k64, kZel, "ZELStandardRootDir", "@/zel64"},
        {k64, kZel, "ZelNetStandardRootDir", "@/net64"},
        {k64, kDravon, "DRAVONPATH", "@/dravon64"}},
       {},
       {{std::string("@/zel64") + kProbe, true, {1, 2, 3, 4}}},
       {}},
      {"a registry value of 259 characters is read",
       false,
       {{k32, kZel, "ZELStandardRootDir", "/" + k259.substr(1)}},
       {},
       {},
       With(Root32("/" + k259.substr(1)), {})},
      {"a registry value of 260 characters is not",
       false,
       {{k32, kZel, "ZELStandardRootDir", "/" + k260.substr(1)}},
       {},
       {},
       {}},
      {"a session value of 259 characters is kept",
       false,
       {},
       {{"ZELSTANDARDROOTDIR", k259}},
       {},
       {{"ZELSTANDARDROOTDIR", k259 + "/"},
        {"ZELNETSTANDARDROOTDIR", k259 + "/Microsoft.NET/"},
        {"ZELSTANDARDROOTENVPATH", k259 + "/bin"}}},
      {"a session value of 260 characters counts as not set", false, {}, {{"ZELSTANDARDROOTDIR", k260}}, {}, {}},

      {"no keys at all", true, {}, {}, {}, {}},
      {"shared components only in the 64-bit view",
       true,
       {{k32, kZel, "ZELStandardRootDir", "@/zel32"}, {k64, kZel, "ZELStandardRootDir", "@/zel64"}},
       {},
       {{std::string("@/zel64") + kProbe, true, {7, 8, 9, 1}}},
       With(Root32("@/zel32"), {{"ZELSTANDARDROOTDIRDETECTED64", "YES"},
                                {"ZELSHAREDCOMPONENTSDETECTED64", "YES"},
                                {"ZELSTANDARDROOTDIR64", "@/zel64/"},
                                {"ZELNETSTANDARDROOTDIR64", "@/zel64/Microsoft.NET/"},
                                {"ZELSTANDARDROOT64ENVPATH", "@/zel64/bin"},
                                {"YRBVERSIONMAJOR64", "7"},
                                {"YRBVERSIONMINOR64", "8"},
                                {"YRBVERSIONBUILD64", "9"}})},
      {"shared components in both views",
       true,
       {{k32, kZel, "ZELStandardRootDir", "@/zel32"}, {k64, kZel, "ZELStandardRootDir", "@/zel64"}},
       {},
       {{std::string("@/zel32") + kProbe, true, {1, 0, 2, 0}},
        {std::string("@/zel64") + kProbe, true, {7, 8, 9, 1}}},
       With(Root32("@/zel32"), {{"ZELSHAREDCOMPONENTSDETECTED", "YES"},
                                {"YRBVERSIONMAJOR", "1"},
                                {"YRBVERSIONMINOR", "0"},
                                {"YRBVERSIONBUILD", "2"},
                                {"ZELSTANDARDROOTDIRDETECTED64", "YES"},
                                {"ZELSHAREDCOMPONENTSDETECTED64", "YES"},
                                {"ZELSTANDARDROOTDIR64", "@/zel64/"},
                                {"ZELNETSTANDARDROOTDIR64", "@/zel64/Microsoft.NET/"},
                                {"ZELSTANDARDROOT64ENVPATH", "@/zel64/bin"},
                                {"YRBVERSIONMAJOR64", "7"},
                                {"YRBVERSIONMINOR64", "8"},
                                {"YRBVERSIONBUILD64", "9"}})},
      {"DRAVON and .NET folders of each view",
       true,
       {{k32, kDravon, "DRAVONPATH", "@/d32"},
        {k64, kDravon, "DRAVONPATH", "@/d64"},
        {k64, kZel, "ZelNetStandardRootDir", "@/net64/"}},
       {},
       {},
       {{"ZELDRAVONDIR", "@/d32"},
        {"ZELDRAVONDIR64", "@/d64"},
        {"ZELNETSTANDARDROOTDIRDETECTED64", "YES"},
        {"ZELNETSTANDARDROOTDIR64", "@/net64/"}}},
      {"held 64-bit root without separator",
       true,
       {},
       {{"ZELSTANDARDROOTDIR64", "/held64"}},
       {},
       {{"ZELSTANDARDROOTDIR64", "/held64/"},
        {"ZELNETSTANDARDROOTDIR64", "/held64/Microsoft.NET/"},
        {"ZELSTANDARDROOT64ENVPATH", "/held64/bin"}}},
      {"the data folder comes from the 32-bit view only",
       true,
       {{k64, kZel, "ZELStandardRootDir", "@/zel64"}, {k64, "SOFTWARE\\ZEL", "ZelDataDir", "@/d"}},
       {},
       {},
       {{"ZELSTANDARDROOTDIRDETECTED64", "YES"},
        {"ZELSTANDARDROOTDIR64", "@/zel64/"},
        {"ZELNETSTANDARDROOTDIR64", "@/zel64/Microsoft.NET/"},
        {"ZELSTANDARDROOT64ENVPATH", "@/zel64/bin"}}},
  };
  return cases;
}

// Expects a fresh scene, because the values and files it puts in place stay there after the run.
// The scene belongs to the caller, who needs it afterwards to expand "@" in the expected values.
Outcome RunCase(Scene& scene, const PathsCase& c) {
  // The same three entries as kPackageProperties; change both together.
  scene.package.Add(testing_support::PropertyTable(
      {{"ProgramFilesFolder", "/pf32/"}, {"ProgramFiles64Folder", "/pf64/"},
       {"CommonAppDataFolder", "/common/"}}));
  scene.package.Add(testing_support::DirectoryTable());
  // The same folder replaces "@" in the registry values and in the probe paths, so a registered
  // root points at the files created below.
  for (const Value& v : c.registry) scene.registry.SetString(v.view, v.key, v.name, scene.At(v.text));
  for (const Probe& p : c.probes) {
    if (p.versioned) {
      testing_support::WriteVersionedFile(scene.At(p.path), p.parts[0], p.parts[1], p.parts[2],
                                          p.parts[3]);
    } else {
      // This file exists but has no version information: the action reports the components as
      // detected and publishes no version numbers.
      testing_support::WriteUnversionedFile(scene.At(p.path));
    }
  }
  return scene.Run(&ZelPathsGetProperties, c.session);
}

TEST(PathsGetProperties, PublishesWhatTheRegistryAndSessionHold) {
  // Counts the rows that ran, so that a run in which the bitness filter skips every row fails
  // instead of passing without a check.
  int ran = 0;
  for (const PathsCase& c : Cases()) {
    if (c.windows64 != Windows64()) continue;
    SCOPED_TRACE(c.name);
    // A new scene for each row keeps the registry values and files of one row from reaching the
    // next.
    Scene scene;
    const Outcome outcome = RunCase(scene, c);
    Properties expected = Baseline(c.windows64);
    for (const auto& [name, value] : c.changes) {
      if (value) {
        // An existing entry is overwritten and a new one is added, so changes can hold both kinds.
        expected[name] = scene.At(*value);
      } else {
        // A property without a value must be absent from the map; an empty string would not
        // compare equal.
        expected.erase(name);
      }
    }
    EXPECT_EQ(outcome.result, 0u);
    // The complete maps are compared, so a property that nobody expected fails the case as well.
    EXPECT_EQ(outcome.properties, expected);
    ++ran;
  }
  EXPECT_GT(ran, 0);
}

TEST(PathsGetProperties, RegistryValuesWithoutAnEndAreAbsent) {
  Scene scene;
  const REGSAM view = k32;
  const std::string full(260, 'x');  // fills the buffer, no NUL
  // All 260 bytes are data, so the buffer holds no terminator and the value counts as missing: the
  // root's flag stays NO.
  scene.registry.SetBytes(view, kZel, "ZELStandardRootDir", REG_BINARY, full.data(), 260);
  // Shorter unterminated data ends in the buffer's zeroes; the type is not looked at.
  const std::string dravon = scene.At("@/dravon");
  // The size leaves out the terminator that std::string keeps, so the stored data really ends
  // without one.
  scene.registry.SetBytes(view, kDravon, "DRAVONPATH", REG_BINARY, dravon.data(),
                          static_cast<DWORD>(dravon.size()));
  scene.package.Add(testing_support::PropertyTable({{"ProgramFilesFolder", "/pf32/"}}));
  const Outcome outcome = scene.Run(&ZelPathsGetProperties);
  EXPECT_EQ(outcome.properties.at("ZELSTANDARDROOTDIRDETECTED"), "NO");
  // Published exactly as read, with no separator added.
  EXPECT_EQ(outcome.properties.at("ZELDRAVONDIR"), dravon);
}

// Turns short expected texts into complete log lines: "@" becomes the scene's folder and the
// common prefix goes in front.
std::vector<std::string> Prefixed(const Scene& scene, const std::vector<std::string>& lines) {
  std::vector<std::string> result;
  for (const std::string& line : lines) result.push_back("ZelPaths: " + scene.At(line));
  return result;
}

// The text logged for a successful write, still without its prefix. The value may contain "@",
// because Prefixed expands it later.
std::string SetLine(const std::string& name, const std::string& value) {
  return "SetProperty succeeded: Property name is " + name + " Value is " + value;
}

TEST(PathsGetProperties, LogsEveryStepInOrderOn32BitWindows) {
  if (Windows64()) GTEST_SKIP() << "a 32-bit Windows case";
  Scene scene;
  scene.registry.SetString(k32, kZel, "ZELStandardRootDir", scene.At("@/zel"));
  // The first three parts are published as major, minor and build; the fourth, 6, shows up nowhere
  // in the expected log.
  testing_support::WriteVersionedFile(scene.At("@/zel/bin/ZelSharedComponentVersion.dll"), 3, 4, 5, 6);
  // The path follows from the registered root and the table row below: "@/zel" gives the .NET
  // folder "@/zel/Microsoft.NET/", then come Framework32, the row's v4.0 and a folder name ending
  // in its 2.1.
  testing_support::WriteVersionedFile(
      scene.At("@/zel/Microsoft.NET/Framework32/v4.0/ZelFoundationSharedComponents 2.1/"
               "ZelFoundationSharedComponentsVersion.dll"),
      2, 1, 0, 9);
  // The common data folder is available but not asked for: with a registered root the data folder
  // is "@/zel/Data/", and the expected log has no GetProperty line.
  scene.package.Add(testing_support::PropertyTable({{"CommonAppDataFolder", "/common/"}}));
  scene.package.Add(testing_support::DetectionTable(
      {{"v4.0", "2.1", "NETSC", "NETSCMAJOR", "NETSCMINOR", "NETSCBUILD"}}));
  const Outcome outcome = scene.Run(&ZelPathsGetProperties);
  // The complete log is compared, so order counts and an extra line fails. Detection flags come
  // first, then the folders, the environment path and the version numbers, and the detection table
  // is processed last.
  EXPECT_EQ(outcome.log,
            Prefixed(scene,
                     {SetLine("ZELSHAREDCOMPONENTSDETECTED", "YES"),
                      SetLine("ZELSTANDARDROOTDIRDETECTED", "YES"),
                      SetLine("ZELNETSTANDARDROOTDIRDETECTED", "NO"),
                      SetLine("ZELSTANDARDROOTDIR", "@/zel/"),
                      SetLine("ZELNETSTANDARDROOTDIR", "@/zel/Microsoft.NET/"),
                      SetLine("ZELSTANDARDROOTDIR64", "/ZelDummy/"),
                      SetLine("ZELNETSTANDARDROOTDIR64", "/ZelDummy/"),
                      SetLine("ZELDATADIR", "@/zel/Data/"),
                      SetLine("ZELSTANDARDROOTENVPATH", "@/zel/bin"),
                      SetLine("ZELDRAVONDIR64", "/ZelDummy/"),
                      SetLine("YRBVERSIONMAJOR", "3"),
                      SetLine("YRBVERSIONMINOR", "4"),
                      SetLine("YRBVERSIONBUILD", "5"),
                      "Processing ZelNetSharedComponentsDetection table.",
                      "Processing table row, FxVersion: v4.0, RequiredVersion: 2.1, "
                      "SharedComponentsDetectedProperty: NETSC, MajorVersionProperty: NETSCMAJOR, "
                      "MinorVersionProperty: NETSCMINOR, BuildVersionProperty: NETSCBUILD",
                      "Resource DLL path: @/zel/Microsoft.NET/Framework32/v4.0/"
                      "ZelFoundationSharedComponents 2.1/ZelFoundationSharedComponentsVersion.dll",
                      SetLine("NETSC", "YES"),
                      SetLine("NETSCMAJOR", "2"),
                      SetLine("NETSCMINOR", "1"),
                      SetLine("NETSCBUILD", "0"),
                      "Finished processing ZelNetSharedComponentsDetection table."}));
}

TEST(PathsGetProperties, LogsEveryStepInOrderOn64BitWindows) {
  if (!Windows64()) GTEST_SKIP() << "a 64-bit Windows case";
  Scene scene;
  // The package has no CommonAppDataFolder and no detection table, so the data folder is the bare
  // tail "ZEL Foundation/ZEL/" and the log ends without any table lines.
  scene.package.Add(testing_support::PropertyTable(
      {{"ProgramFilesFolder", "/pf32/"}, {"ProgramFiles64Folder", "/pf64/"}}));
  // The held 64-bit root is one character too long for the buffer. It is logged as a failed read,
  // unlike the absent 32-bit root, which is logged as not found, and in both cases the program
  // files folder is used instead.
  const Outcome outcome =
      scene.Run(&ZelPathsGetProperties, {{"ZELSTANDARDROOTDIR64", std::string(260, 'h')}});
  EXPECT_EQ(outcome.log,
            Prefixed(scene,
                     {SetLine("ZELSHAREDCOMPONENTSDETECTED", "NO"),
                      SetLine("ZELSTANDARDROOTDIRDETECTED", "NO"),
                      SetLine("ZELNETSTANDARDROOTDIRDETECTED", "NO"),
                      SetLine("ZELSHAREDCOMPONENTSDETECTED64", "NO"),
                      SetLine("ZELSTANDARDROOTDIRDETECTED64", "NO"),
                      SetLine("ZELNETSTANDARDROOTDIRDETECTED64", "NO"),
                      "Property ZELSTANDARDROOTDIR not found. Error is 0",
                      "GetProperty succeeded: Property name is ProgramFilesFolder Value is /pf32/",
                      SetLine("ZELSTANDARDROOTDIR", "/pf32/ZEL Foundation/ZEL/"),
                      SetLine("ZELNETSTANDARDROOTDIR", "/pf32/ZEL Foundation/ZEL/Microsoft.NET/"),
                      "GetProperty FAILED: Property name is ZELSTANDARDROOTDIR64",
                      "GetProperty succeeded: Property name is ProgramFiles64Folder Value is /pf64/",
                      SetLine("ZELSTANDARDROOTDIR64", "/pf64/ZEL Foundation/ZEL/"),
                      SetLine("ZELNETSTANDARDROOTDIR64", "/pf64/ZEL Foundation/ZEL/Microsoft.NET/"),
                      "Property CommonAppDataFolder not found. Error is 0",
                      SetLine("ZELDATADIR", "ZEL Foundation/ZEL/"),
                      SetLine("ZELSTANDARDROOTENVPATH", "/pf32/ZEL Foundation/ZEL/bin"),
                      SetLine("ZELSTANDARDROOT64ENVPATH", "/pf64/ZEL Foundation/ZEL/bin")}));
}

TEST(PathsGetProperties, AddsTemporaryDirectoryRowsForThePublishedFolders) {
  Scene scene;
  scene.package.Add(testing_support::PropertyTable({{"ProgramFilesFolder", "/pf32/"}}));
  // ZELDATADIR is given a row of its own here, so the action meets a directory that the package
  // already defines.
  scene.package.Add(testing_support::DirectoryTable(
      {{"TARGETDIR", "", "SourceDir"}, {"ZELDATADIR", "TARGETDIR", "Data"}}));
  const Outcome outcome = scene.Run(&ZelPathsGetProperties);
  std::vector<std::string> names;
  for (const cvplat::MsiTemporaryRow& row : outcome.rows) {
    EXPECT_EQ(row.table, "Directory");
    // Stops the test on a wrong count, because the next lines index the fields directly.
    ASSERT_EQ(row.fields.size(), 3u);
    EXPECT_EQ(row.fields[1], "TARGETDIR");
    EXPECT_EQ(row.fields[2], ".");
    // A field may have no value; it is then recorded as an empty name, which fails the comparison
    // below.
    names.push_back(row.fields[0].value_or(""));
  }
  // ZELDATADIR is already a row of the package: that row stands and the property is still set.
  const std::vector<std::string> expected =
      Windows64() ? std::vector<std::string>{"ZELSTANDARDROOTDIR", "ZELNETSTANDARDROOTDIR",
                                             "ZELSTANDARDROOTDIR64", "ZELNETSTANDARDROOTDIR64"}
                  : std::vector<std::string>{"ZELSTANDARDROOTDIR", "ZELNETSTANDARDROOTDIR"};
  // The order of the rows is checked too. On 32-bit Windows the 64-bit folders hold only the
  // placeholder, and no rows are expected for them.
  EXPECT_EQ(names, expected);
  EXPECT_EQ(outcome.properties.at("ZELDATADIR"), "ZEL Foundation/ZEL/");
}

TEST(PathsGetProperties, APackageWithoutTheTablesItUsesStillSucceeds) {
  Scene scene;  // no Directory and no detection table
  // No properties are supplied either, so the root consists of its fixed tail alone.
  const Outcome outcome = scene.Run(&ZelPathsGetProperties);
  EXPECT_EQ(outcome.result, 0u);
  EXPECT_TRUE(outcome.rows.empty());
  EXPECT_EQ(outcome.properties.at("ZELSTANDARDROOTDIR"), "ZEL Foundation/ZEL/");
  // The line that opens the table and the line for each row both contain this word, so its absence
  // shows that no table was processed.
  for (const std::string& line : outcome.log) {
    EXPECT_EQ(line.find("Processing"), std::string::npos) << line;
  }
}

TEST(PathsGetProperties, EvaluatesTheDetectionTableRowByRow) {
  Scene scene;
  const bool w64 = Windows64();
  // The files go under the default root of the current bitness, where the action looks when no
  // root is registered: pf64 with Framework64, or pf32 with Framework32.
  const std::string net = scene.At(w64 ? "@/pf64/ZEL Foundation/ZEL/Microsoft.NET/Framework64/"
                                       : "@/pf32/ZEL Foundation/ZEL/Microsoft.NET/Framework32/");
  // Builds the path the action derives from a row: "v4.0" and "2.0" give
  // "v4.0/ZelFoundationSharedComponents 2.0/" below the Framework folder, followed by the DLL
  // name.
  const auto dll = [&](const std::string& fx, const std::string& version) {
    return net + fx + "/ZelFoundationSharedComponents " + version +
           "/ZelFoundationSharedComponentsVersion.dll";
  };
  // The version in the file differs from the folder's 2.0 on purpose of the check below: the
  // published numbers 2, 5 and 7 come from the file.
  testing_support::WriteVersionedFile(dll("v4.0", "2.0"), 2, 5, 7, 0);
  testing_support::WriteUnversionedFile(dll("v4.0", "3.0"));
  const std::string longName(255, 'P');  // needs more than the 255-character field buffer
  scene.package.Add(testing_support::PropertyTable(
      {{"ProgramFilesFolder", scene.At("@/pf32/")}, {"ProgramFiles64Folder", scene.At("@/pf64/")}}));
  // Two rows share FLAG_B to show what happens when a later row disagrees with an earlier one.
  scene.package.Add(testing_support::DetectionTable({
      {"v4.0", "1.0", "FLAG_A", "A_MAJOR", "A_MINOR", "A_BUILD"},  // file missing
      {"v4.0", "2.0", "FLAG_B", "B_MAJOR", "B_MINOR", "B_BUILD"},  // versioned file
      {"v2.0", "1.0", "FLAG_B", "C_MAJOR", "C_MINOR", "C_BUILD"},  // same flag, missing: wins
      {"v4.0", "3.0", "FLAG_D", "D_MAJOR", "D_MINOR", "D_BUILD"},  // file without version
      {"v3.0", "1.0", "", "", "", ""},                             // no property to set
      {"v3.5", "1.0", longName, "E_MAJOR", "", ""},
  }));
  const Outcome outcome = scene.Run(&ZelPathsGetProperties);
  const Properties& p = outcome.properties;
  EXPECT_EQ(p.at("FLAG_A"), "NO");
  // Rows are handled in table order and the last write stands: the second row finds its file and
  // the third does not. The third row leaves the version properties of the second untouched.
  EXPECT_EQ(p.at("FLAG_B"), "NO");
  EXPECT_EQ(p.at("B_MAJOR"), "2");
  EXPECT_EQ(p.at("B_MINOR"), "5");
  EXPECT_EQ(p.at("B_BUILD"), "7");
  // The file's presence alone sets the flag; its version properties stay unset, as checked below.
  EXPECT_EQ(p.at("FLAG_D"), "YES");
  // Version properties are written only when a file with version information was found, so rows
  // with a missing or unversioned file leave theirs absent.
  for (const char* unset : {"A_MAJOR", "A_MINOR", "A_BUILD", "C_MAJOR", "D_MAJOR", "D_MINOR",
                            "D_BUILD", "E_MAJOR"}) {
    EXPECT_EQ(p.count(unset), 0u) << unset;
  }
  EXPECT_EQ(p.count(longName), 0u);
  // Two rows end up with an empty flag name: the one that has none, and the one whose name is too
  // long for the field buffer. Both files are missing, so the refused value is NO each time.
  const std::string failed = "ZelPaths: SetProperty FAILED: Property name is  Value is NO Error is 1627";
  EXPECT_EQ(std::count(outcome.log.begin(), outcome.log.end(), failed), 2);
  // The name that is too long appears as an empty field, while the other fields of the row are
  // still read.
  const std::string rowLine =
      "ZelPaths: Processing table row, FxVersion: v3.5, RequiredVersion: 1.0, "
      "SharedComponentsDetectedProperty: , MajorVersionProperty: E_MAJOR, MinorVersionProperty: , "
      "BuildVersionProperty: ";
  EXPECT_EQ(std::count(outcome.log.begin(), outcome.log.end(), rowLine), 1);
  // The two refused writes do not cut the processing short.
  EXPECT_EQ(outcome.log.back(), "ZelPaths: Finished processing ZelNetSharedComponentsDetection table.");
}

TEST(PathsGetProperties, TheBitnessIsReadOnceWhenTheLibraryLoads) {
  // Kept both to compare with and to restore the variable at the end, since later tests run in the
  // same process.
  const bool before = Windows64();
  ::setenv("CORVANE_WOW64", before ? "0" : "1", 1);
  EXPECT_EQ(Windows64(), before);
  Scene scene;
  const Outcome outcome = scene.Run(&ZelPathsGetProperties);
  // This property is published on 64-bit Windows only, so its presence shows that the action, too,
  // still goes by the first answer.
  EXPECT_EQ(outcome.properties.count("ZELSTANDARDROOT64ENVPATH"), before ? 1u : 0u);
  ::setenv("CORVANE_WOW64", before ? "1" : "0", 1);
}

}  // namespace
