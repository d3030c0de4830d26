// The registry file as diagnostics see it: why a file is refused, with the line at fault, and the
// temporary files of writers that died, which the next write removes.
#include <gtest/gtest.h>
#include <platform/registry.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include "support/file_text.h"
#include "support/scratch_registry.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadAll;
using testing_support::WriteAll;

// Serves as both uid and gid for the child process in UnreadableFileIsDenied when the tests run as
// root.
constexpr uid_t kNobody = 65534;

class RegistryFileState : public ::testing::Test {
 protected:
  // The declaration order matters: folder_ is initialised from scratch_ and file_ from folder_,
  // and members are built in the order they are declared.
  testing_support::ScratchRegistry scratch_;
  const fs::path folder_ = scratch_.folder();
  const fs::path file_ = folder_ / "registry.txt";
};

// Builds a key path of `levels` keys with the root counted as the first. Deep(1) is the bare root,
// and Deep(513) appends "\a" 512 times, which makes it one key deeper than the limit of 512.
std::string Deep(std::size_t levels) {
  std::string path = "HKEY_LOCAL_MACHINE";
  for (std::size_t i = 1; i < levels; ++i) path += "\\a";
  return path;
}

TEST_F(RegistryFileState, MalformedFileNamesTheFirstLineAtFaultAndWhy) {
  const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL]\n";
  struct Case {
    std::string text;
    std::size_t line;
    const char* reason;
  } const cases[] = {
      {"; comment\n\"Orphan\"=dword:00000001\n", 2, "a value before the first key"},
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEL\n", 1, "a key line must end with ']'"},
      {"[HKEY_BOGUS\\ZEL]\n", 1, "a key path must start with HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER"},
      {"[HKEY_LOCAL_MACHINE\\\\ZEL]\n", 1,
       "a key name in the path is empty, longer than 255 bytes or holds a control character"},
      {"[" + Deep(513) + "]\n", 1, "the key path is deeper than 512 keys"},
      {key + "\n[HKEY_LOCAL_MACHINE\\software\\zel]\n", 3, "the key already had a section above"},
      {key + "A=sz:\"x\"\n", 2, "a line that is not a key must start with @ or a quoted value name"},
      {key + "\"" + std::string(16384, 'v') + "\"=dword:00000001\n", 2,
       "the value name is longer than 16383 characters"},
      {key + "\"A\"\n", 2, "'=' must follow the value name"},
      {key + "\"A\"=sz\"x\"\n", 2, "the value's type must be followed by ':'"},
      {key + "\"A\"=string:\"x\"\n", 2, "the value's type is not one the registry knows"},
      {key + "\"A\"=sz:\"bad \\q escape\"\n", 2, "the value's text is not a well-formed quoted string"},
      {key + "\"A\"=dword:123456789\n", 2, "a dword value needs one to eight hexadecimal digits"},
      {key + "\"A\"=hex:0a,,0b\n", 2,
       "the value's bytes are not two-digit hexadecimal numbers separated by commas"},
      {key + "\"A\"=hex(zz):00\n", 2, "the type in hex(...) is not a hexadecimal number"},
      {key + "\"A\"=sz:\"x\" trailing\n", 2, "something follows the value's data"},
      {key + "\"A\"=sz:\"1\"\r\n\"a\"=sz:\"2\"\r\n", 3, "the key already has a value of this name"},
      {key + "; fine\n\"A\"=sz:\"\xff\"\n", 3, "the line is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    // The trace is cut short because two of the texts are huge: one holds a value name of 16384
    // characters, the other a path 513 keys deep.
    SCOPED_TRACE(c.text.substr(0, 80));
    WriteAll(file_, c.text);
    const cvplat::RegistryFileState state = cvplat::InspectRegistryFile();
    EXPECT_TRUE(state.exists);
    EXPECT_EQ(state.status, ERROR_BADDB);
    EXPECT_EQ(state.line, c.line);
    EXPECT_EQ(state.reason, c.reason);
  }
}

TEST_F(RegistryFileState, WholeFileStates) {
  // No file has been written yet. A missing file is a valid state with status ERROR_SUCCESS, so
  // callers must look at `exists` to tell it from a good file.
  const cvplat::RegistryFileState missing = cvplat::InspectRegistryFile();
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(missing.status, ERROR_SUCCESS);
  EXPECT_EQ(missing.reason, "");

  WriteAll(file_, "[HKEY_CURRENT_USER\\ZEL]\n\"A\"=dword:00000001\n");
  const cvplat::RegistryFileState good = cvplat::InspectRegistryFile();
  EXPECT_TRUE(good.exists);
  EXPECT_EQ(good.status, ERROR_SUCCESS);
  EXPECT_EQ(good.reason, "");
  EXPECT_EQ(good.line, 0u);

  // The name has to be free before a directory can take it.
  fs::remove(file_);
  fs::create_directory(file_);
  const cvplat::RegistryFileState folder = cvplat::InspectRegistryFile();
  EXPECT_EQ(folder.status, ERROR_BADDB);
  EXPECT_EQ(folder.reason, "not a regular file");
  EXPECT_EQ(folder.line, 0u);
  fs::remove(file_);

  // Sparse, so that it costs no disk.
  WriteAll(file_, "");
  // 256 << 20 is 268435456 bytes, so the extra byte gives the smallest size that is refused. The
  // file is created empty first because resize_file needs an existing one.
  fs::resize_file(file_, (std::uintmax_t{256} << 20) + 1);
  const cvplat::RegistryFileState huge = cvplat::InspectRegistryFile();
  EXPECT_EQ(huge.status, ERROR_BADDB);
  EXPECT_EQ(huge.reason, "larger than 256 MiB");
}

// Checked by a child that is not root, since root reads any file.
TEST_F(RegistryFileState, UnreadableFileIsDenied) {
  WriteAll(file_, "[HKEY_CURRENT_USER\\ZEL]\n");
  fs::permissions(file_, fs::perms::none);
  // The child reports through its exit status: 0 for the expected state, 1 for any other, 2 when
  // it could not give up root.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, since after setuid the process no longer has the right to change its
    // gid.
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) _exit(2);
    const cvplat::RegistryFileState state = cvplat::InspectRegistryFile();
    // A file that cannot be read still counts as existing. _exit runs no destructors, so the child
    // does not tear down the fixture that the parent is still using.
    _exit(state.exists && state.status == ERROR_ACCESS_DENIED && state.reason == "cannot be read: Permission denied"
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status to read, so this has to hold before WEXITSTATUS
  // is used.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Writers make their temporary files only under the writer lock, so the next writer removes those
// a killed writer left, and nothing else that merely looks like one.
TEST_F(RegistryFileState, NextWriteRemovesTemporariesOfDeadWriters) {
  // Six characters follow ".tmp" here. The names in `kept` miss that form by one character less,
  // one more, another base name or a longer tail.
  WriteAll(folder_ / "registry.txt.tmpAb12Cd", "dead writer");
  const char* const kept[] = {"registry.txt.tmpAb12C", "registry.txt.tmpAb12Cde", "other.txt.tmpAb12Cd",
                              "registry.txt.tmp-b12Cd.x"};
  for (const char* name : kept) WriteAll(folder_ / name, name);
  // "LinkAb" and "DirAbc" are six characters long as well, so these two match by name and must be
  // spared for not being regular files.
  fs::create_symlink("registry.txt.tmpAb12C", folder_ / "registry.txt.tmpLinkAb");
  fs::create_directory(folder_ / "registry.txt.tmpDirAbc");

  HKEY key = nullptr;
  // Any successful write would do; creating a key is the simplest one that triggers the cleanup.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "ZEL", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);

  std::set<std::string> listing;
  for (const auto& entry : fs::directory_iterator(folder_)) listing.insert(entry.path().filename().string());
  std::set<std::string> expected(std::begin(kept), std::end(kept));
  expected.insert({"registry.txt", "registry.txt.lock", "registry.txt.tmpLinkAb", "registry.txt.tmpDirAbc"});
  EXPECT_EQ(listing, expected);
  // Each kept file holds its own name as text. This one is the target of the symbolic link, so its
  // content shows that the cleanup did not reach through the link.
  EXPECT_EQ(ReadAll(folder_ / "registry.txt.tmpAb12C"), "registry.txt.tmpAb12C");
}

}  // namespace
