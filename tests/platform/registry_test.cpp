// The file-backed registry: Win32 status codes and size rules, views, letter case, the text file
// (round trip, malformed files, atomic replacement) and writers in several processes.
#include <gtest/gtest.h>
#include <platform/registry.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_key.h"
#include "support/scratch_registry.h"

namespace {

namespace fs = std::filesystem;

using testing_support::Key;

using namespace std::string_literals;  // "...\0"s keeps embedded and trailing NULs

// Stores exactly data.size() bytes and adds no terminator. A string meant to end in NUL must carry
// it, as in "here\0"s, which is five bytes.
LONG SetValue(HKEY key, const char* name, DWORD type, const std::string& data) {
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size()));
}

// Spells the number out lowest byte first, whatever the byte order of the host. For example 1007,
// which is 0x3EF, becomes EF 03 00 00. A null name sets the default value.
LONG SetDword(HKEY key, const char* name, DWORD value) {
  const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                        static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  return RegSetValueExA(key, name, 0, REG_DWORD, data, sizeof data);
}

struct Stored {
  LONG status = ERROR_SUCCESS;
  // Starts as a value that no test stores, so a type that was never filled in cannot pass for a
  // real one.
  DWORD type = 0xFFFFFFFF;
  std::string data;
};

// Reads a value the usual two-step way: ask for the size, then fetch.
Stored Query(HKEY key, const char* name) {
  Stored stored;
  DWORD size = 0;
  // With a null buffer only the type and the size in bytes come back. A missing value ends here,
  // and `data` stays empty.
  stored.status = RegQueryValueExA(key, name, nullptr, &stored.type, nullptr, &size);
  if (stored.status != ERROR_SUCCESS) return stored;
  // The extra byte keeps buffer.data() from being null for an empty value, since a null buffer
  // would turn the second call into another size query. `size` itself still holds the exact
  // length.
  std::vector<BYTE> buffer(size + 1);
  stored.status = RegQueryValueExA(key, name, nullptr, &stored.type, buffer.data(), &size);
  stored.data.assign(reinterpret_cast<const char*>(buffer.data()), size);
  return stored;
}

// Opens `path` below `root` and reads one value: the whole path a caller takes.
Stored QueryAt(HKEY root, const char* path, const char* name, REGSAM view = 0) {
  Key key;
  // `view` is one of the KEY_WOW64_ flags or 0 and is passed as part of the access mask.
  const LONG status = RegOpenKeyExA(root, path, 0, KEY_READ | view, key.out());
  // A key that cannot be opened is reported through the same field as a missing value, so
  // ERROR_FILE_NOT_FOUND from here can mean either.
  if (status != ERROR_SUCCESS) return Stored{status, 0, {}};
  return Query(key, name);
}

// Gives each test its own registry file plus direct access to its text. ReadFile and WriteFile go
// around the registry calls, so tests can check what was really stored or play the part of another
// program that changes the file.
class RegistryTest : public ::testing::Test {
 protected:
  std::string ReadFile() const {
    // Binary mode keeps every byte as it is. A file that cannot be opened reads as an empty
    // string, so a test that needs the file to exist has to check that separately.
    std::ifstream in(file_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteFile(const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next registry call. The content is replaced in place and without the registry's lock.
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
  }
  // Everything in the folder except the registry and its lock file, e.g. stray temporary files.
  std::vector<std::string> StrayFiles() const {
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      // The lock file remains after a write, so it is expected here and is no sign of an
      // unfinished one.
      if (name != "registry.txt" && name != "registry.txt.lock") stray.push_back(name);
    }
    return stray;
  }

  testing_support::ScratchRegistry scratch_;
  const fs::path folder_ = scratch_.folder();
  // Not const, because WriteIntoAReadOnlyFolderIsDeniedAndChangesNothing points it at another
  // file. It must stay below folder_, which it is built from.
  std::string file_ = (folder_ / "registry.txt").string();
};

TEST_F(RegistryTest, MissingFileIsAnEmptyRegistryAndReadingCreatesNothing) {
  Key key;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL", 0, KEY_READ, key.out()),
            ERROR_FILE_NOT_FOUND);
  // A failed open must leave a null handle behind, not a stale or half-made one.
  EXPECT_EQ(static_cast<HKEY>(key), nullptr);
  Key root;
  // A null sub-key opens the root itself, which exists even without a file.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, root.out()), ERROR_SUCCESS);
  EXPECT_EQ(Query(root, "Anything").status, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(RegistryTest, CreateMakesIntermediateKeysAndReportsDisposition) {
  DWORD disposition = 0;
  {
    Key key;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Drivers\\Scope", 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(), &disposition),
        ERROR_SUCCESS);
    // One call makes several levels, and the disposition speaks for the last key of the path.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  }
  {
    Key key;
    // The same path in lower case must find the key made above. `disposition` still holds the
    // earlier answer, so the check below also proves that the call overwrites it.
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\zel\\drivers\\scope", 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.out(), &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  }
  Key parent;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Drivers", 0, KEY_READ, parent.out()),
            ERROR_SUCCESS);
  Key same;
  // An empty sub-key opens the parent handle's own key a second time.
  EXPECT_EQ(RegOpenKeyExA(parent, "", 0, KEY_READ, same.out()), ERROR_SUCCESS);
  // A key with neither values nor sub-keys still gets a section of its own; its parents follow
  // from its path and get none.
  const std::string text = ReadFile();
  EXPECT_EQ(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL\\Drivers]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL\\Drivers\\Scope]\n"), std::string::npos)
      << text;
}

TEST_F(RegistryTest, KeysAndValueNamesIgnoreLetterCaseAndKeepTheirFirstSpelling) {
  {
    Key key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Zel\\Config", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, key.out(), nullptr),
              ERROR_SUCCESS);
    // This is the first write of the value, so "TimeOut" is the spelling that has to survive.
    ASSERT_EQ(SetDword(key, "TimeOut", 1), ERROR_SUCCESS);
  }
  Key other;
  // Creates a new key through differently spelled parents. Those parents must be matched to the
  // existing ones, not added a second time, and must keep the spelling "Zel\Config".
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\ZEL\\CONFIG\\Sub", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, other.out(), nullptr),
            ERROR_SUCCESS);
  Key config;
  ASSERT_EQ(
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\config", 0, KEY_ALL_ACCESS, config.out()),
      ERROR_SUCCESS);
  // Must replace the data of "TimeOut" and leave its name alone.
  ASSERT_EQ(SetDword(config, "TIMEOUT", 2), ERROR_SUCCESS);

  for (const char* name : {"timeout", "TIMEOUT", "TimeOut"}) {
    const Stored stored = Query(config, name);
    EXPECT_EQ(stored.status, ERROR_SUCCESS) << name;
    EXPECT_EQ(stored.data, "\x02\x00\x00\x00"s) << name;
  }
  const std::string text = ReadFile();
  // The search text spans the key line and the value line, so it also proves that the value stands
  // directly below its own key.
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zel\\Config]\n\"TimeOut\"=dword:00000002\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zel\\Config\\Sub]\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("TIMEOUT"), std::string::npos) << "one value, first spelling\n" << text;
}

// One row of the view mapping: a key is created at `path` below `root` with `view`, and must then
// be found at `stored` without any view flag.
struct ViewCase {
  const char* label;
  HKEY root;
  const char* path;
  REGSAM view;
  const char* stored;  // where the key really is, below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER
  // Selects the root that `stored` is relative to.
  bool storedUnderCurrentUser;
  bool redirected;  // the native view does not see it at `path`
};

// GoogleTest finds this overload through the argument's type and uses it in its messages; without
// it the struct would be printed as raw bytes.
void PrintTo(const ViewCase& c, std::ostream* out) {
  *out << c.label;
}

class RegistryViewTest : public RegistryTest, public ::testing::WithParamInterface<ViewCase> {};

// Creates the key through the view under test, then looks for it in up to three ways: at the
// physical path, through the same view, and, for redirected keys, in the native view, where it
// must be absent.
TEST_P(RegistryViewTest, KeyLandsAtTheMappedPath) {
  const ViewCase& c = GetParam();
  {
    Key key;
    ASSERT_EQ(RegCreateKeyExA(c.root, c.path, 0, nullptr, 0, KEY_ALL_ACCESS | c.view, nullptr,
                              key.out(), nullptr),
              ERROR_SUCCESS);
    // The value marks the key, so the lookups below prove that they reached this very key and not
    // merely one of the same name.
    ASSERT_EQ(SetValue(key, "Where", REG_SZ, "here\0"s), ERROR_SUCCESS);
  }
  const HKEY physicalRoot = c.storedUnderCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  // No view flag is passed, so `stored` is taken literally. For "Wow32" that is
  // SOFTWARE\WOW6432Node\ZEL\Drv.
  EXPECT_EQ(QueryAt(physicalRoot, c.stored, "Where").data, "here\0"s);
  EXPECT_EQ(QueryAt(c.root, c.path, "Where", c.view).data, "here\0"s);
  // In the other rows the native view reaches the same key, so there is nothing to be absent.
  if (c.redirected) {
    EXPECT_EQ(QueryAt(c.root, c.path, "Where").status, ERROR_FILE_NOT_FOUND)
        << "not visible in the native view";
  }
}

// The 32-bit view puts WOW6432Node after SOFTWARE, or after SOFTWARE\Classes for paths below
// Classes: SOFTWARE\Classes\ZEL.Doc becomes SOFTWARE\Classes\WOW6432Node\ZEL.Doc. A path that
// already names the node is not redirected again, and HKEY_CURRENT_USER and SYSTEM are left alone.
// HKEY_CLASSES_ROOT stands for SOFTWARE\Classes under HKEY_LOCAL_MACHINE. The labels become test
// names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Registry, RegistryViewTest,
    ::testing::Values(ViewCase{"Wow32", HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Drv", KEY_WOW64_32KEY,
                               "SOFTWARE\\WOW6432Node\\ZEL\\Drv", false, true},
                      ViewCase{"Wow32LowerCase", HKEY_LOCAL_MACHINE, "software\\ZEL",
                               KEY_WOW64_32KEY, "SOFTWARE\\WOW6432Node\\ZEL", false, true},
                      ViewCase{"Wow64", HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Drv", KEY_WOW64_64KEY,
                               "SOFTWARE\\ZEL\\Drv", false, false},
                      ViewCase{"Native", HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Drv", 0,
                               "SOFTWARE\\ZEL\\Drv", false, false},
                      ViewCase{"ClassesRoot", HKEY_CLASSES_ROOT, "CLSID\\{1}", 0,
                               "SOFTWARE\\Classes\\CLSID\\{1}", false, false},
                      ViewCase{"ClassesRootWow32", HKEY_CLASSES_ROOT, "CLSID\\{1}", KEY_WOW64_32KEY,
                               "SOFTWARE\\Classes\\WOW6432Node\\CLSID\\{1}", false, true},
                      ViewCase{"ClassesUnderSoftwareWow32", HKEY_LOCAL_MACHINE,
                               "SOFTWARE\\Classes\\ZEL.Doc", KEY_WOW64_32KEY,
                               "SOFTWARE\\Classes\\WOW6432Node\\ZEL.Doc", false, true},
                      ViewCase{"AlreadyRedirected", HKEY_LOCAL_MACHINE,
                               "SOFTWARE\\WOW6432Node\\ZEL", KEY_WOW64_32KEY,
                               "SOFTWARE\\WOW6432Node\\ZEL", false, false},
                      ViewCase{"OutsideSoftware", HKEY_LOCAL_MACHINE, "SYSTEM\\ZEL",
                               KEY_WOW64_32KEY, "SYSTEM\\ZEL", false, false},
                      ViewCase{"CurrentUserIsShared", HKEY_CURRENT_USER, "Software\\ZEL",
                               KEY_WOW64_32KEY, "Software\\ZEL", true, false}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.label; });

TEST_F(RegistryTest, SubKeysKeepTheViewOfTheirParent) {
  Key software;
  // Only this handle is opened with the 32-bit flag. It works on an empty registry because
  // SOFTWARE exists without being created.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                          software.out()),
            ERROR_SUCCESS);
  {
    Key child;
    // No view flag here: the redirection has to come from the parent handle, or the child would
    // land at SOFTWARE\ZEL\Child.
    ASSERT_EQ(RegCreateKeyExA(software, "ZEL\\Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              child.out(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(child, "N", 7), ERROR_SUCCESS);
  }
  EXPECT_EQ(QueryAt(HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\ZEL\\Child", "N").status,
            ERROR_SUCCESS);
  EXPECT_EQ(QueryAt(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Child", "N").status, ERROR_FILE_NOT_FOUND);
  // A value set on the redirected SOFTWARE key itself lives on WOW6432Node.
  ASSERT_EQ(SetDword(software, "Top", 1), ERROR_SUCCESS);
  // Both lookups use the native view, so they show where the value physically lies.
  EXPECT_EQ(QueryAt(HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node", "Top").status, ERROR_SUCCESS);
  EXPECT_EQ(QueryAt(HKEY_LOCAL_MACHINE, "SOFTWARE", "Top").status, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, MissingThingsReportFileNotFound) {
  Key key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, key.out(), nullptr),
            ERROR_SUCCESS);
  Key missing;
  EXPECT_EQ(RegOpenKeyExA(key, "Nope", 0, KEY_READ, missing.out()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(key, "Nope").status, ERROR_FILE_NOT_FOUND);
  // The key exists, but a default value does so only once it has been set.
  EXPECT_EQ(Query(key, nullptr).status, ERROR_FILE_NOT_FOUND) << "no default value yet";
  EXPECT_EQ(RegDeleteValueA(key, "Nope"), ERROR_FILE_NOT_FOUND);
  // Deleting a tree that is not there is an error, not a quiet success.
  EXPECT_EQ(RegDeleteTreeA(key, "Nope"), ERROR_FILE_NOT_FOUND);
}

// One call of RegQueryValueExA on a value of seven bytes, with what the caller offers and what
// must come back.
struct SizeCase {
  const char* label;
  // False passes a null buffer, which asks for the size only; `size` is then ignored on entry.
  bool passBuffer;
  DWORD size;  // *lpcbData on entry
  LONG status;
  bool copied;
};

TEST_F(RegistryTest, QuerySizeRules) {
  Key key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ZEL", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, key.out(), nullptr),
            ERROR_SUCCESS);
  // Seven bytes with the terminator, which the size rules count like any other byte. That is why a
  // buffer of six is "one short".
  const std::string value = "abcdef\0"s;
  ASSERT_EQ(SetValue(key, "Text", REG_SZ, value), ERROR_SUCCESS);

  const SizeCase cases[] = {
      {"size only", false, 0, ERROR_SUCCESS, false},
      {"size only, junk size", false, 1000, ERROR_SUCCESS, false},
      {"too small", true, 3, ERROR_MORE_DATA, false},
      {"zero", true, 0, ERROR_MORE_DATA, false},
      {"one short", true, 6, ERROR_MORE_DATA, false},
      {"exact", true, 7, ERROR_SUCCESS, true},
      {"larger", true, 32, ERROR_SUCCESS, true},
  };
  for (const SizeCase& c : cases) {
    // The fill byte does not occur in the value, so any byte that was written stands out.
    std::vector<BYTE> buffer(32, 0xCC);
    DWORD type = 0;
    // A fresh copy for each case, since the call reads the buffer's size from it and then
    // overwrites it with the value's size.
    DWORD size = c.size;
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, c.passBuffer ? buffer.data() : nullptr,
                               &size),
              c.status)
        << c.label;
    EXPECT_EQ(size, 7u) << c.label << ": the needed size is always reported";
    EXPECT_EQ(type, REG_SZ) << c.label;
    if (c.copied) {
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 7), value) << c.label;
    }
    // Nothing beyond what the caller said the buffer holds may be touched.
    for (std::size_t i = c.passBuffer ? c.size : 0; i < buffer.size(); ++i) {
      if (c.copied && i < 7) continue;
      // The scan starts where the caller's buffer was said to end: at byte 3 for "too small", at
      // byte 7 for "exact". When no buffer was passed, it covers all 32 bytes.
      ASSERT_EQ(buffer[i], 0xCC) << c.label << " byte " << i;
    }
  }
  EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS)
      << "existence check";
  BYTE buffer[8];
  // A buffer without a size is refused, because the call could not know how much fits.
  EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, buffer, nullptr),
            ERROR_INVALID_PARAMETER);
}

// One value as it is set and as it must come back, with the same type and the same bytes.
struct RoundTripCase {
  const char* label;
  const char* name;  // nullptr: the default value
  DWORD type;
  std::string data;
};

TEST_F(RegistryTest, ValuesRoundTripThroughTheFileExactly) {
  // Holds NUL, line breaks, quotes, backslashes and bytes that are not valid UTF-8, so it tests
  // the text form both as binary and as a string.
  std::string everyByte;
  for (int i = 0; i < 256; ++i) everyByte += static_cast<char>(i);
  // The data need not fit the type: strings may lack a terminator and a dword may have two bytes,
  // and both must come back unchanged. Other rows hold text that would be read as keys, comments
  // or values if it were written out raw. A value named "@" must also stay apart from the default
  // value, which the file writes as a bare @.
  const RoundTripCase cases[] = {
      {"terminated string", "Text", REG_SZ, "hello\0"s},
      {"unterminated string", "Raw", REG_SZ, "abc"s},
      {"empty string", "Empty", REG_SZ, "\0"s},
      {"no bytes at all", "Nothing", REG_SZ, ""},
      {"expand string stays unexpanded", "Path", REG_EXPAND_SZ, "%TEMP%\\x\0"s},
      {"dword", "Count", REG_DWORD, "\x2a\x00\x00\x00"s},
      {"dword high bit", "Mask", REG_DWORD, "\x01\x02\x03\xff"s},
      {"short dword", "Odd", REG_DWORD, "\x07\x00"s},
      {"binary, every byte", "Blob", REG_BINARY, everyByte},
      {"empty binary", "NoBlob", REG_BINARY, ""},
      {"other type", "Multi", 7, "a\0b\0\0"s},
      {"REG_NONE", "None", REG_NONE, "\x00\x01"s},
      {"escapes and control characters", "Escapes", REG_SZ,
       "q\"uo\"te \\ back\\\\slash\nnew\rret\ttab\x01\x1f\x7f mid\0nul\0"s},
      {"string holding every byte", "AllBytes", REG_SZ, everyByte},
      {"ill-formed UTF-8", "Latin1", REG_SZ,
       "\xff\xfe \xc3 \xe2\x82 \xed\xa0\x80 \xc0\xaf \xf4\x90\x80\x80\0"s},
      {"well-formed UTF-8", "Unicode", REG_SZ,
       "Gr\xc3\xbc\xc3\x9f"
       "e \xe2\x9c\x93 \xf0\x9f\x98\x80\0"s},
      {"looks like file syntax", "Syntax", REG_SZ, "\n[HKEY_LOCAL_MACHINE\\X]\n;\n@=sz:\"\"\0"s},
      {"name with syntax", "=\"[a]\\\n;#@", REG_SZ, "1\0"s},
      {"name @ is not the default", "@", REG_SZ, "named\0"s},
      {"default value", nullptr, REG_SZ, "default\0"s},
      {"name with UTF-8 and stray bytes", "\xc3\xa9\xff", REG_BINARY, "\x01"s},
  };
  {
    Key key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Types", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, key.out(), nullptr),
              ERROR_SUCCESS);
    for (const RoundTripCase& c : cases) {
      // All values go into one key, so each write must also preserve the ones set before it.
      ASSERT_EQ(SetValue(key, c.name, c.type, c.data), ERROR_SUCCESS) << c.label;
    }
  }
  // Another write re-reads everything written so far and writes it back out.
  {
    Key key;
    // A different key, so the values under Types are carried over untouched by the caller.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Other", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, key.out(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "X", 1), ERROR_SUCCESS);
  }
  Key key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Types", 0, KEY_READ, key.out()),
            ERROR_SUCCESS);
  for (const RoundTripCase& c : cases) {
    const Stored stored = Query(key, c.name);
    EXPECT_EQ(stored.status, ERROR_SUCCESS) << c.label;
    EXPECT_EQ(stored.type, c.type) << c.label;
    EXPECT_EQ(stored.data, c.data) << c.label;
  }
  EXPECT_EQ(Query(key, "").data, "default\0"s) << "\"\" also names the default value";
  // One line per value: nothing written may break the line structure.
  const std::string text = ReadFile();
  // The closing bracket and line break make sure that this is the whole key line and not the start
  // of a longer path.
  const std::string section = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL\\Types]\n";
  const std::size_t start = text.find(section);
  ASSERT_NE(start, std::string::npos) << text;
  std::istringstream lines(text.substr(start + section.size()));
  std::size_t valueLines = 0;
  // Counts lines up to the first empty one or the end of the file. A raw line break inside a value
  // would split its line and raise the count, or leave an empty line that ends it early.
  for (std::string line; std::getline(lines, line) && !line.empty();) ++valueLines;
  EXPECT_EQ(valueLines, std::size(cases)) << text;
}

TEST_F(RegistryTest, HandWrittenFileIsRead) {
  // Uses the liberties that a person may take: mixed line endings, comments, blanks around '=' and
  // after the data, types and digits in either letter case, and blanks after commas. `sz` and
  // `expand_sz` add the terminating NUL, while `sz_noterm` stores just the bytes given. A dword
  // may have fewer than eight digits: 2A is 0x2A, stored as 2A 00 00 00. The number in hex(b) is
  // the type in hexadecimal, so 11.
  WriteFile(
      "; written by hand\r\n"
      "# another comment\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL\\Hand]\r\n"
      "@=sz:\"default\"\n"
      "  \"Name\" = sz:\"a \\\"b\\\" \\\\ c\"   \n"
      "\"Path\"=expand_sz:\"%TEMP%\\\\x\"\n"
      "\"Raw\"=sz_noterm:\"\\x00\\xff\"\n"
      "\"Count\"=DWORD:2A\n"
      "\"Blob\"=hex:0a, FF,00\n"
      "\"Empty\"=hex:\n"
      "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\n"
      "[HKEY_CURRENT_USER\\Software\\ZEL]\n");
  // What a line of the file must yield through the query call; a null name is the default value,
  // written as @.
  struct Expected {
    const char* name;
    DWORD type;
    std::string data;
  };
  const Expected expected[] = {
      {nullptr, REG_SZ, "default\0"s},
      {"Name", REG_SZ, "a \"b\" \\ c\0"s},
      {"Path", REG_EXPAND_SZ, "%TEMP%\\x\0"s},
      {"Raw", REG_SZ, "\0\xff"s},
      {"Count", REG_DWORD, "\x2a\0\0\0"s},
      {"Blob", REG_BINARY, "\x0a\xff\x00"s},
      {"Empty", REG_BINARY, ""},
      {"Qword", 11, "\x01\0\0\0\0\0\0\0"s},
  };
  Key key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Hand", 0, KEY_READ, key.out()),
            ERROR_SUCCESS);
  for (const Expected& e : expected) {
    const Stored stored = Query(key, e.name);
    // The default value's null name is replaced by "@", because streaming a null char pointer is
    // undefined.
    EXPECT_EQ(stored.status, ERROR_SUCCESS) << (e.name ? e.name : "@");
    EXPECT_EQ(stored.type, e.type) << (e.name ? e.name : "@");
    EXPECT_EQ(stored.data, e.data) << (e.name ? e.name : "@");
  }
  Key user;
  // The last section has no values, yet it makes the key exist.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\ZEL", 0, KEY_READ, user.out()),
            ERROR_SUCCESS);
  Key implied;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL", 0, KEY_READ, implied.out()),
            ERROR_SUCCESS)
      << "a section implies its parents";
}

TEST_F(RegistryTest, MalformedFileFailsEveryOperationAndIsNeverOverwritten) {
  // Each text has one fault, and some look valid at first sight. HKEY_CLASSES_ROOT is refused
  // because the file knows only the two physical roots. A trailing backslash leaves an empty key
  // name. @ and "" both name the default value, so they clash, as do names that differ only in
  // letter case. A tab inside quotes must be written as an escape.
  const char* const malformed[] = {
      "garbage\n",
      "\"Orphan\"=dword:00000001\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL\n",
      "[HKEY_BOGUS\\ZEL]\n",
      "[]\n",
      "[HKEY_CLASSES_ROOT\\ZEL]\n",
      "[HKEY_LOCAL_MACHINE\\\\ZEL]\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL\\]\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=dword:xyz\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=dword:123456789\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=dword:\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=sz:\"unterminated\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=sz:\"bad \\q escape\"\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=sz:\"short \\x4\"\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=sz:\"x\" trailing\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=hex:0a,f\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=hex:0a,,0b\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=hex(zz):00\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=string:\"x\"\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\nA=sz:\"x\"\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=sz:\"1\"\n\"a\"=sz:\"2\"\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n@=sz:\"1\"\n\"\"=sz:\"2\"\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n[HKEY_LOCAL_MACHINE\\software\\zel]\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=sz:\"\xff\"\n",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n\"A\"=sz:\"tab\tinside\"\n",
  };
  for (const char* text : malformed) {
    SCOPED_TRACE(text);
    // A handle opened while the file was still good must not be able to write either.
    WriteFile("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n");
    Key early;
    // Needs full access; otherwise the writes below could fail for lack of rights and not because
    // of the file.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL", 0, KEY_ALL_ACCESS, early.out()),
              ERROR_SUCCESS);
    // Replaces the good file while `early` stays open, so the next call through that handle has to
    // read the text anew.
    WriteFile(text);

    Key key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL", 0, KEY_READ, key.out()),
              ERROR_BADDB);
    // Even a root, which opens without any file, is refused while the file is malformed.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, key.out()), ERROR_BADDB);
    // Creating a key is a write, and it must not begin from a file that could not be understood:
    // saving would drop whatever was not read.
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, key.out(), nullptr),
              ERROR_BADDB);
    EXPECT_EQ(static_cast<HKEY>(key), nullptr);
    EXPECT_EQ(Query(early, "A").status, ERROR_BADDB);
    EXPECT_EQ(SetDword(early, "A", 1), ERROR_BADDB);
    // Predefined roots need no opening, so this write meets the bad file without an earlier call
    // having seen it.
    EXPECT_EQ(SetDword(HKEY_LOCAL_MACHINE, "A", 1), ERROR_BADDB);
    EXPECT_EQ(RegDeleteValueA(early, "A"), ERROR_BADDB);
    EXPECT_EQ(RegDeleteTreeA(early, nullptr), ERROR_BADDB);
    EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL"), ERROR_BADDB);
    EXPECT_EQ(ReadFile(), text) << "the file must be left byte for byte as it was";
    EXPECT_TRUE(StrayFiles().empty());
  }
}

TEST_F(RegistryTest, DeleteTreeRemovesTheKeyAndEverythingBelowOnly) {
  // The last three are siblings of ZEL\A whose names merely begin with "A", so comparing paths by
  // plain prefix would delete them too. A blank and '-' also sort before the backslash, which puts
  // those two between ZEL\A and its sub-keys in byte order.
  const char* const created[] = {"ZEL\\A\\B\\C", "ZEL\\A\\B2", "ZEL\\A B", "ZEL\\AB", "ZEL\\A-"};
  for (const char* path : created) {
    Key key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.out(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "V", 1), ERROR_SUCCESS);
  }
  Key doomed;
  // Opened before the deletion to see what a handle does once its key is gone.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "ZEL\\A\\B", 0, KEY_READ, doomed.out()),
            ERROR_SUCCESS);

  // Lower case, so the deletion too must match keys without regard to letter case.
  ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "zel\\a"), ERROR_SUCCESS);
  for (const char* gone : {"ZEL\\A", "ZEL\\A\\B", "ZEL\\A\\B\\C", "ZEL\\A\\B2"}) {
    Key key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, gone, 0, KEY_READ, key.out()), ERROR_FILE_NOT_FOUND)
        << gone;
  }
  for (const char* kept : {"ZEL\\A B", "ZEL\\AB", "ZEL\\A-"}) {
    EXPECT_EQ(QueryAt(HKEY_CURRENT_USER, kept, "V").status, ERROR_SUCCESS) << kept;
  }
  // The key never had a value "V", but the deleted key is reported first. The caller can so tell a
  // dead handle from a missing value.
  EXPECT_EQ(Query(doomed, "V").status, ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "ZEL\\A"), ERROR_FILE_NOT_FOUND);

  // Without a sub-key the key itself stays, emptied of values and sub-keys.
  Key zel;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "ZEL", 0, KEY_ALL_ACCESS, zel.out()), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(zel, "Own", 1), ERROR_SUCCESS);
  // A null sub-key empties the key behind the handle, so "Own" disappears along with the siblings
  // that survived the first deletion.
  ASSERT_EQ(RegDeleteTreeA(zel, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(Query(zel, "Own").status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(QueryAt(HKEY_CURRENT_USER, "ZEL\\AB", "V").status, ERROR_FILE_NOT_FOUND);
  Key still;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "ZEL", 0, KEY_READ, still.out()), ERROR_SUCCESS);
}

TEST_F(RegistryTest, KeysEveryMachineHasCannotBeDeleted) {
  // No file has been written, so these keys exist by themselves. The lower-case row shows that
  // their protection ignores letter case.
  for (const char* path : {"SOFTWARE", "software\\classes", "SOFTWARE\\WOW6432Node"}) {
    EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, path), ERROR_ACCESS_DENIED) << path;
    Key key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key.out()), ERROR_SUCCESS)
        << path;
  }
  Key key;
  // This root maps to SOFTWARE\Classes, so it opens only because that key is always present.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, nullptr, 0, KEY_READ, key.out()), ERROR_SUCCESS);
}

TEST_F(RegistryTest, DeleteValue) {
  Key key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "ZEL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            key.out(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "Keep", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "Drop", 2), ERROR_SUCCESS);
  // A null name sets the default value, which is deleted further down by the name "". The two
  // forms mean the same.
  ASSERT_EQ(SetDword(key, nullptr, 3), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "DROP"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, ""), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "Drop").status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(key, nullptr).status, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(key, "Keep").status, ERROR_SUCCESS);
  // Deleting again reports the missing value, so success means that something was really removed.
  EXPECT_EQ(RegDeleteValueA(key, "Drop"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, HandlesAndArgumentsAreChecked) {
  // Closing a predefined root succeeds without closing anything; a null handle is an error.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
  {
    Key stillUsable;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, stillUsable.out()),
              ERROR_SUCCESS)
        << "closing a predefined key does nothing";
  }

  // A raw handle and not a Key, because the test closes it twice on purpose.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "closed twice";

  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, nullptr),
            ERROR_INVALID_PARAMETER);
  // The two view flags contradict each other, so no view can be chosen.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0,
                          KEY_READ | KEY_WOW64_32KEY | KEY_WOW64_64KEY, &key),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegistryPredefinedKey(0x80000003u), nullptr) << "HKEY_USERS is not provided";
  EXPECT_EQ(SetDword(nullptr, "A", 1), ERROR_INVALID_HANDLE);
  // Null data with a size of four: there are no bytes to read.
  EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "A", 0, REG_BINARY, nullptr, 4),
            ERROR_INVALID_PARAMETER);

  // A trailing backslash is no fault (windows_details_test.cpp); creating below a leading one is
  // a bad path name.
  const char* const badPaths[] = {
      "\\SOFTWARE", "SOFTWARE\\\\ZEL", "\\", "SOFTWARE\\Bad\x01Name", "SOFTWARE\\Bad\xffUtf8"};
  for (const char* path : badPaths) {
    // Open reports one code for each bad path, while create has a code of its own for a leading
    // backslash. The lone backslash begins with one as well and so falls under that rule.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_INVALID_PARAMETER)
        << path;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              path[0] == '\\' ? ERROR_BAD_PATHNAME : ERROR_INVALID_PARAMETER)
        << path;
    // `key` still held the closed handle from above when the refused calls began, so a null here
    // shows that a failing call clears the output.
    EXPECT_EQ(key, nullptr);
  }
  EXPECT_FALSE(fs::exists(file_)) << "nothing was written";
}

TEST_F(RegistryTest, HandlesOnlyAllowTheAccessTheyWereOpenedWith) {
  {
    Key key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "ZEL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.out(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "V", 1), ERROR_SUCCESS);
  }
  Key reader;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "ZEL", 0, KEY_READ, reader.out()), ERROR_SUCCESS);
  // Both the set and the delete need write access, and the query that follows confirms that the
  // value is unchanged.
  EXPECT_EQ(SetDword(reader, "V", 2), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(reader, "V"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Query(reader, "V").data, "\x01\0\0\0"s);

  Key writer;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "ZEL", 0, KEY_WRITE, writer.out()), ERROR_SUCCESS);
  // KEY_WRITE does not include the right to query, so this handle can change a value that it
  // cannot read.
  EXPECT_EQ(Query(writer, "V").status, ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetDword(writer, "V", 3), ERROR_SUCCESS);
}

TEST_F(RegistryTest, ChangesByOthersAreSeenByLaterCalls) {
  Key key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "ZEL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            key.out(), nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "V", 1), ERROR_SUCCESS);
  // Stands in for another program editing the file. `key` was opened before and must show the new
  // number and the new sub-key without being reopened.
  WriteFile("[HKEY_CURRENT_USER\\ZEL]\n\"V\"=dword:00000005\n[HKEY_CURRENT_USER\\ZEL\\New]\n");
  EXPECT_EQ(Query(key, "V").data, "\x05\0\0\0"s);
  Key added;
  EXPECT_EQ(RegOpenKeyExA(key, "New", 0, KEY_READ, added.out()), ERROR_SUCCESS);
}

// Runs `body` in a child process; true when it exited with status 0.
template <typename Body>
pid_t Spawn(Body body) {
  // The pid is returned while the child still runs. The outcome of `body` is known only once
  // ExitedCleanly has waited for that pid.
  const pid_t pid = ::fork();
  // _exit keeps the child from returning into the test runner, where it would carry on with the
  // parent's tests and destroy the fixture.
  if (pid == 0) ::_exit(body() ? 0 : 1);
  return pid;
}

// Waits for the child, so it can be called only once for each pid. A failed fork gives -1, which
// waitpid would take as "any child", so it is turned away first. Death by a signal counts as
// failure.
bool ExitedCleanly(pid_t pid) {
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Returns its result instead of asserting, because a GoogleTest failure recorded in a forked child
// would never reach the parent.
bool WriteFifty(int writer) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = true;
  for (int i = 0; i < 50; ++i) {
    const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
    // After the first failure `ok` stops any further writes. Names and numbers are unique to each
    // writer: writer 1 stores 1007 under "w1_7", so a lost or mixed-up write can be traced.
    ok = ok && SetDword(key, name.c_str(), static_cast<DWORD>(writer * 1000 + i)) == ERROR_SUCCESS;
  }
  // The close comes first in the expression, so the handle is released even when a write has
  // failed.
  return RegCloseKey(key) == ERROR_SUCCESS && ok;
}

// Returns void because the ASSERT macros leave the function with a plain return. Called directly
// from a test body, a fatal failure here ends only this function.
void ExpectAllHundred() {
  Key key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\ZEL\\Shared", 0, KEY_READ, key.out()),
            ERROR_SUCCESS);
  for (int writer = 0; writer < 2; ++writer) {
    for (int i = 0; i < 50; ++i) {
      const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
      DWORD value = 0;
      DWORD size = sizeof value;
      // Reads the stored bytes straight into a DWORD, which gives the number back on a
      // little-endian host. The name is the one WriteFifty built.
      ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr,
                                 reinterpret_cast<BYTE*>(&value), &size),
                ERROR_SUCCESS)
          << name;
      EXPECT_EQ(value, static_cast<DWORD>(writer * 1000 + i)) << name;
    }
  }
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  // Both children create the same key and then write to it at once. Every write puts out the whole
  // file, so a writer that started from an old copy would wipe out values of the other.
  const pid_t first = Spawn([] { return WriteFifty(0); });
  const pid_t second = Spawn([] { return WriteFifty(1); });
  EXPECT_TRUE(ExitedCleanly(first));
  EXPECT_TRUE(ExitedCleanly(second));
  // Checked only after both children have ended; earlier, values still to come would look lost.
  ExpectAllHundred();
  EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(RegistryTest, TwoThreadsWritingAtOnceLoseNothing) {
  // Each thread writes its own element and the main thread reads them after both joins, so the
  // flags need no lock.
  bool ok[2] = {false, false};
  std::thread first([&] { ok[0] = WriteFifty(0); });
  // Both writers share one process here, where a lock that belongs to the process as a whole would
  // not keep them apart.
  std::thread second([&] { ok[1] = WriteFifty(1); });
  first.join();
  second.join();
  EXPECT_TRUE(ok[0]);
  EXPECT_TRUE(ok[1]);
  ExpectAllHundred();
}

TEST_F(RegistryTest, WriteThatCannotCompleteLeavesTheFileAsItWas) {
  {
    Key key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "ZEL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              key.out(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "V", 1), ERROR_SUCCESS);
  }
  const std::string before = ReadFile();
  // The disk "fills up" halfway through writing the new file.
  const pid_t child = Spawn([&] {
    // By default this signal kills the process that exceeds the limit. Ignored, it lets the write
    // fail with an error, which the registry has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    // Leaves room for the present text and 16 bytes more, while the new value alone has 4096
    // bytes, so writing breaks off part-way. The limit holds in the child only.
    const rlimit limit{before.size() + 16, before.size() + 16};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    return SetValue(HKEY_CURRENT_USER, "Big", REG_BINARY, std::string(4096, 'x')) ==
           ERROR_CANTWRITE;
  });
  EXPECT_TRUE(ExitedCleanly(child));
  EXPECT_EQ(ReadFile(), before);
  // The failed writer must also remove its own unfinished file.
  EXPECT_TRUE(StrayFiles().empty());
}

// On a fresh machine the first write makes the registry's folder and its parents, open to
// readers whatever the umask; reading makes nothing. A file in the way is not replaced.
TEST_F(RegistryTest, WriteIntoAMissingFolderMakesIt) {
  // Two folder levels are absent, so the write has to make the parent as well as the folder
  // itself.
  const fs::path missing = folder_ / "missing";
  ::setenv("CORVANE_REGISTRY", (missing / "deeper" / "registry.txt").c_str(), 1);
  // A null path reads from the root. The root opens, and it is the value that is not found.
  EXPECT_EQ(QueryAt(HKEY_CURRENT_USER, nullptr, "V").status, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(fs::exists(missing));
  // This mask would reduce folders made with mode 0755 to 0700, so the check further down fails if
  // the mask is simply applied.
  const mode_t previous = ::umask(077);
  // The status is kept and asserted only after the old mask is back, because a failed ASSERT
  // returns at once and would leave the mask in place for later tests.
  const LONG status = SetDword(HKEY_CURRENT_USER, "V", 1);
  ::umask(previous);
  ASSERT_EQ(status, ERROR_SUCCESS);
  for (const fs::path& made : {missing, missing / "deeper"}) {
    EXPECT_EQ(fs::status(made).permissions(), fs::perms(0755)) << made;
  }
  EXPECT_EQ(QueryAt(HKEY_CURRENT_USER, nullptr, "V").data, "\x01\0\0\0"s);

  // file_ still names the fixture's own registry file, now an ordinary file that the next path
  // tries to use as a folder.
  WriteFile("not a folder");
  ::setenv("CORVANE_REGISTRY", (fs::path(file_) / "below" / "registry.txt").c_str(), 1);
  // A path that cannot be made is ERROR_CANTWRITE, unlike missing permission, which is
  // ERROR_ACCESS_DENIED in the next test.
  EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "V", 1), ERROR_CANTWRITE);
  EXPECT_EQ(ReadFile(), "not a folder");
}

TEST_F(RegistryTest, WriteIntoAReadOnlyFolderIsDeniedAndChangesNothing) {
  const fs::path locked = folder_ / "locked";
  fs::create_directory(locked);
  ::setenv("CORVANE_REGISTRY", (locked / "registry.txt").c_str(), 1);
  ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "V", 1), ERROR_SUCCESS);  // also leaves the lock file
  // From here on ReadFile looks at the file in the locked folder.
  file_ = (locked / "registry.txt").string();
  const std::string before = ReadFile();
  // Lets the unprivileged child pass through the outer folder. Without it the child would be
  // stopped there, and the test would not reach the permissions of the locked one.
  fs::permissions(folder_, fs::perms::others_exec, fs::perm_options::add);
  // The owner loses the write permission too, so the attempt is also denied when the tests run as
  // an ordinary user and the child keeps that identity.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  // Folder permissions do not stop root, so the attempt is made as an unprivileged user.
  const pid_t child = Spawn([] {
    // The group is dropped before the user, since setgid needs the rights that setuid gives up.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
    return SetDword(HKEY_CURRENT_USER, "V", 2) == ERROR_ACCESS_DENIED;
  });
  EXPECT_TRUE(ExitedCleanly(child));
  EXPECT_EQ(ReadFile(), before);
  EXPECT_EQ(QueryAt(HKEY_CURRENT_USER, nullptr, "V").data, "\x01\0\0\0"s);
  fs::permissions(locked, fs::perms::owner_all);  // so that the folder can be removed
}

}  // namespace
