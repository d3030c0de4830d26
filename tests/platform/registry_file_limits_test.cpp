// The registry under large and hostile files: generated files at and beyond each of the
// registry's limits, files that are not files, writes that must not make the file grow, handles
// whose key someone else deleted, and batches of writes.
#include <gtest/gtest.h>
#include <platform/registry.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_key.h"
#include "support/scratch_registry.h"

namespace {

namespace fs = std::filesystem;

using testing_support::Key;

LONG SetDword(HKEY key, const char* name, DWORD value) {
  const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                        static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  return RegSetValueExA(key, name, 0, REG_DWORD, data, sizeof data);
}

LONG QueryDword(HKEY key, const char* name, DWORD* value) {
  DWORD size = sizeof *value;
  return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
}

LONG Open(HKEY root, const std::string& path, REGSAM access, Key& key) {
  return RegOpenKeyExA(root, path.c_str(), 0, access, key.out());
}

LONG Create(HKEY root, const std::string& path, Key& key) {
  return RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(),
                         nullptr);
}

class RegistryFileTest : public ::testing::Test {
 protected:
  void UseFile(const std::string& name) { ::setenv("CORVANE_REGISTRY", name.c_str(), 1); }

  std::string ReadFile() const {
    std::ifstream in(file_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteFile(const std::string& text) const {
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
  }

  testing_support::ScratchRegistry scratch_;
  const fs::path folder_ = scratch_.folder();
  const std::string file_ = (folder_ / "registry.txt").string();
};

std::string Repeated(const std::string& part, std::size_t count) {
  std::string text;
  text.reserve(part.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += part;
  return text;
}

// HKLM\SOFTWARE\a\a...: `depth` keys counting the root.
std::string DeepPath(std::size_t depth) {
  return "SOFTWARE" + Repeated("\\a", depth - 2);
}

struct GeneratedFile {
  const char* name;
  std::string text;
  std::string key;         // below HKLM
  std::string value;       // queried when not empty
  LONG status;             // of opening the key (and reading the value)
};

std::vector<GeneratedFile> GeneratedFiles() {
  std::string wide;
  for (int i = 0; i < 20000; ++i) {
    wide += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide\\K" + std::to_string(i) + "]\n";
  }
  std::string manyValues = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Values]\n";
  for (int i = 0; i < 40000; ++i) manyValues += "\"V" + std::to_string(i) + "\"=dword:00000001\n";
  const std::string longKey(255, 'k');
  const std::string tooLongKey(256, 'k');
  const std::string longValue(16383, 'v');
  const std::string tooLongValue(16384, 'v');
  // U+1F600 takes two UTF-16 units, so 8192 of them make 16 384 units in 32 768 bytes.
  const std::string astral = Repeated("\xF0\x9F\x98\x80", 8192);
  const std::string astralFits = Repeated("\xF0\x9F\x98\x80", 8191) + "v";
  const auto section = [](const std::string& path) {
    return "[HKEY_LOCAL_MACHINE\\" + path + "]\n";
  };
  const auto valueLine = [](const std::string& name) { return "\"" + name + "\"=dword:00000001\n"; };
  return {
      {"deepest allowed", section(DeepPath(512)), DeepPath(512), "", ERROR_SUCCESS},
      {"one level too deep", section(DeepPath(513)), "SOFTWARE", "", ERROR_BADDB},
      {"sixteen thousand levels", section(DeepPath(16000)), "SOFTWARE", "", ERROR_BADDB},
      {"deep with values at every level",
       [] {
         std::string text;
         for (std::size_t depth = 3; depth <= 512; ++depth) {
           text += "[HKEY_LOCAL_MACHINE\\" + DeepPath(depth) + "]\n\"V\"=dword:00000001\n";
         }
         return text;
       }(),
       DeepPath(300), "V", ERROR_SUCCESS},
      {"wide", wide, "SOFTWARE\\Wide\\K12345", "", ERROR_SUCCESS},
      {"many values", manyValues, "SOFTWARE\\Values", "V39999", ERROR_SUCCESS},
      {"longest key name", section("SOFTWARE\\" + longKey), "SOFTWARE\\" + longKey, "",
       ERROR_SUCCESS},
      {"key name too long", section("SOFTWARE\\" + tooLongKey), "SOFTWARE", "", ERROR_BADDB},
      {"longest value name", section("SOFTWARE\\Z") + valueLine(longValue), "SOFTWARE\\Z",
       longValue, ERROR_SUCCESS},
      {"value name too long", section("SOFTWARE\\Z") + valueLine(tooLongValue), "SOFTWARE", "",
       ERROR_BADDB},
      {"value name counted in UTF-16 units fits", section("SOFTWARE\\Z") + valueLine(astralFits),
       "SOFTWARE\\Z", astralFits, ERROR_SUCCESS},
      {"value name counted in UTF-16 units too long", section("SOFTWARE\\Z") + valueLine(astral),
       "SOFTWARE", "", ERROR_BADDB},
      {"parent given after its child", section("SOFTWARE\\P\\C") + section("SOFTWARE\\P"),
       "SOFTWARE\\P\\C", "", ERROR_SUCCESS},
      {"NUL byte in a line", std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\N]\n\"A\0\"=dword:1\n", 37),
       "SOFTWARE", "", ERROR_BADDB},
  };
}

// Each file is read as it is or refused whole; a refused file is never rewritten, and a file
// that was read keeps its size, give or take the change, when a write puts it back.
TEST_F(RegistryFileTest, GeneratedFilesAtAndBeyondTheLimits) {
  for (const GeneratedFile& generated : GeneratedFiles()) {
    SCOPED_TRACE(generated.name);
    WriteFile(generated.text);
    Key key;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, generated.key, KEY_READ, key), generated.status);
    if (generated.status == ERROR_SUCCESS && !generated.value.empty()) {
      DWORD value = 0;
      EXPECT_EQ(QueryDword(key, generated.value.c_str(), &value), ERROR_SUCCESS);
      EXPECT_EQ(value, 1u);
    }
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "Other", 7), generated.status);
    const std::string after = ReadFile();
    if (generated.status != ERROR_SUCCESS) {
      EXPECT_TRUE(after == generated.text) << "a refused file must be left as it was";
      continue;
    }
    // The header line and the new value's section.
    EXPECT_LE(after.size(), generated.text.size() + 200);
    // What was read is all still there.
    Key again;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, generated.key, KEY_READ, again), ERROR_SUCCESS);
  }
}

TEST_F(RegistryFileTest, WritesBeyondTheLimitsAreRefused) {
  Key deepest;
  ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, DeepPath(512), deepest), ERROR_SUCCESS);
  Key tooDeep;
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, DeepPath(513), tooDeep), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Create(deepest, "b", tooDeep), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetDword(deepest, std::string(16383, 'v').c_str(), 1), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(deepest, std::string(16384, 'v').c_str(), 1), ERROR_INVALID_PARAMETER);
  Key tooLong;
  EXPECT_EQ(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + std::string(256, 'k'), tooLong),
            ERROR_INVALID_PARAMETER);
  // Everything written reads back from the file.
  DWORD value = 0;
  Key reopened;
  ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, DeepPath(512), KEY_READ, reopened), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(reopened, std::string(16383, 'v').c_str(), &value), ERROR_SUCCESS);
}

// Parents of a key get no section of their own; a parent that holds values does, and one left
// without values or sub-keys does again.
TEST_F(RegistryFileTest, SectionsOnlyForKeysThatNeedThem) {
  Key leaf;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "A\\B\\C", leaf), ERROR_SUCCESS);
  Key b;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, "A\\B", KEY_ALL_ACCESS, b), ERROR_SUCCESS);
  EXPECT_EQ(ReadFile().find("[HKEY_CURRENT_USER\\A\\B]"), std::string::npos);
  ASSERT_EQ(SetDword(b, "V", 1), ERROR_SUCCESS);
  EXPECT_NE(ReadFile().find("[HKEY_CURRENT_USER\\A\\B]\n\"V\""), std::string::npos);
  ASSERT_EQ(RegDeleteValueA(b, "V"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTreeA(b, "C"), ERROR_SUCCESS);
  const std::string text = ReadFile();
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\A\\B]\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[HKEY_CURRENT_USER\\A]"), std::string::npos) << text;
  EXPECT_EQ(text.find("C]"), std::string::npos) << text;
}

// Named as the registry, a FIFO must not block and a device must not be read without end;
// both are refused as not being a registry file and neither is replaced by a write.
TEST_F(RegistryFileTest, FifoAndDevicesAreRefused) {
  const std::string fifo = (folder_ / "registry.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(name);
    UseFile(name);
    Key key;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ, key), ERROR_BADDB);
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "V", 1), ERROR_BADDB);
    cvplat::RegistryBatch batch;
    EXPECT_EQ(batch.status(), ERROR_BADDB);
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "V", 1), ERROR_BADDB);
    EXPECT_EQ(batch.Commit(), ERROR_BADDB);
  }
  struct stat info {};
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A handle whose key another caller deleted fails every later use, and creating a sub-key
// through it does not bring the deleted key back.
TEST_F(RegistryFileTest, HandleToADeletedKey) {
  Key doomed;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "ZEL\\Doomed", doomed), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(doomed, "V", 1), ERROR_SUCCESS);
  Key child;
  ASSERT_EQ(Create(doomed, "Child", child), ERROR_SUCCESS);
  // Deleted by another process: the file changes underneath the open handle.
  WriteFile("[HKEY_CURRENT_USER\\ZEL]\n\"Kept\"=dword:00000001\n");

  DWORD value = 0;
  EXPECT_EQ(QueryDword(doomed, "V", &value), ERROR_KEY_DELETED);
  EXPECT_EQ(SetDword(doomed, "V", 2), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValueA(doomed, "V"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteTreeA(doomed, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteTreeA(doomed, "Child"), ERROR_KEY_DELETED);
  Key reopened;
  EXPECT_EQ(Open(doomed, "Child", KEY_READ, reopened), ERROR_KEY_DELETED);
  EXPECT_EQ(Open(doomed, "", KEY_READ, reopened), ERROR_KEY_DELETED);
  Key created;
  EXPECT_EQ(Create(doomed, "New", created), ERROR_KEY_DELETED);
  EXPECT_EQ(static_cast<HKEY>(created), nullptr);
  EXPECT_EQ(SetDword(child, "V", 3), ERROR_KEY_DELETED);
  Key lookup;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, "ZEL\\Doomed", KEY_READ, lookup), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadFile(), "[HKEY_CURRENT_USER\\ZEL]\n\"Kept\"=dword:00000001\n");
}

// A batch is one rewrite, seen at once by the thread that makes it and by no one else before
// Commit; without Commit nothing is written.
TEST_F(RegistryFileTest, BatchWritesOnceAndOnlyOnCommit) {
  WriteFile("[HKEY_CURRENT_USER\\ZEL]\n\"Before\"=dword:00000001\n");
  struct stat before {};
  ASSERT_EQ(::stat(file_.c_str(), &before), 0);
  {
    cvplat::RegistryBatch batch;
    ASSERT_EQ(batch.status(), ERROR_SUCCESS);
    for (int i = 0; i < 30; ++i) {
      Key key;
      ASSERT_EQ(Create(HKEY_CLASSES_ROOT, "CLSID\\C" + std::to_string(i) + "\\InprocServer32", key),
                ERROR_SUCCESS);
      ASSERT_EQ(SetDword(key, nullptr, static_cast<DWORD>(i)), ERROR_SUCCESS);
      DWORD value = 99;
      EXPECT_EQ(QueryDword(key, nullptr, &value), ERROR_SUCCESS);
      EXPECT_EQ(value, static_cast<DWORD>(i));
    }
    {
      cvplat::RegistryBatch joined;  // a nested batch joins the outer one
      EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "Nested", 5), ERROR_SUCCESS);
      EXPECT_EQ(joined.Commit(), ERROR_SUCCESS);
    }
    // Nothing reached the file yet, and another thread sees it as it was.
    struct stat during {};
    ASSERT_EQ(::stat(file_.c_str(), &during), 0);
    EXPECT_EQ(during.st_ino, before.st_ino);
    LONG elsewhere = ERROR_SUCCESS;
    std::thread reader([&] {
      Key key;
      elsewhere = Open(HKEY_CLASSES_ROOT, "CLSID\\C0", KEY_READ, key);
    });
    reader.join();
    EXPECT_EQ(elsewhere, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
  }
  const std::string text = ReadFile();
  EXPECT_NE(text.find("CLSID\\C29\\InprocServer32]"), std::string::npos);
  EXPECT_NE(text.find("\"Nested\"=dword:00000005"), std::string::npos);
  EXPECT_NE(text.find("\"Before\"=dword:00000001"), std::string::npos);

  {
    cvplat::RegistryBatch dropped;
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, "Dropped", 1), ERROR_SUCCESS);
  }
  EXPECT_EQ(ReadFile(), text);
  DWORD value = 0;
  EXPECT_EQ(QueryDword(HKEY_CURRENT_USER, "Dropped", &value), ERROR_FILE_NOT_FOUND);
}

// The parsed file is kept between calls, but an edit in place that keeps the size is still seen.
TEST_F(RegistryFileTest, EditsInPlaceAreSeenByTheNextCall) {
  for (int round = 0; round < 20; ++round) {
    const std::string digit = std::to_string(round % 10);
    WriteFile("[HKEY_CURRENT_USER\\ZEL]\n\"V\"=dword:0000000" + digit + "\n");
    Key key;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, "ZEL", KEY_READ, key), ERROR_SUCCESS);
    DWORD value = 99;
    ASSERT_EQ(QueryDword(key, "V", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, static_cast<DWORD>(round % 10)) << round;
  }
}

}  // namespace
