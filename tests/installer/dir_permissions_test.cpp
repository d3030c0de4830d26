// ZelDirPermissionsUnlock and ZelDirPermissionsLock on real folder trees, driven by the folder
// list in CustomActionData.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "installer/action_run.h"
#include "support/acl_reading.h"

namespace {

namespace fs = std::filesystem;
using pelmora_test::Outcome;
using pelmora_test::Scene;
using testing_support::AccessAcl;
using testing_support::DefaultAcl;

// Builds a small folder tree, runs the unlock and lock actions on a semicolon-separated folder
// list, and compares the resulting ACLs with the texts below. SetUp gives folders and files known
// modes, Run hands the list over as CustomActionData, and ExpectFolder checks one folder together
// with the file in it. Lock is run on a tree that was unlocked before, so its texts also show that
// the group's entry is replaced and not added twice.
constexpr char kPlainDir[] = "user::rwx\ngroup::r-x\nother::r-x\n";
constexpr char kUnlockedDir[] = "user::rwx\ngroup::r-x\ngroup:users:rwx\nmask::rwx\nother::r-x\n";
constexpr char kUnlockedFile[] = "user::rw-\ngroup::r--\ngroup:users:rwx\nmask::rwx\nother::r--\n";
// The mask is the union of the group entries: r-x for the owning group and --- for users give r-x
// here, and r-- with --- gives r-- for a file.
constexpr char kLockedDir[] = "user::rwx\ngroup::r-x\ngroup:users:---\nmask::r-x\nother::r-x\n";
constexpr char kLockedFile[] = "user::rw-\ngroup::r--\ngroup:users:---\nmask::r--\nother::r--\n";

class DirPermissions : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("CORVANE_AUTHENTICATED_USERS_GROUP", "users", 1);
    // A parent comes before its child, because create_directory makes one level only.
    for (const char* folder : {"a", "a/sub", "b", "unlisted", "outside"}) Dir(folder);
    for (const char* file : {"a/file", "a/sub/file", "b/file", "unlisted/file", "outside/file"}) {
      File(file);
    }
    // The link lies inside a listed folder and leads to one that is not listed. Its target must
    // stay plain, so the walk may not follow links.
    fs::create_directory_symlink(scene_.At("@/outside"), scene_.At("@/a/link"));
  }
  void TearDown() override { ::unsetenv("CORVANE_AUTHENTICATED_USERS_GROUP"); }
  // The mode is set after creation, so the umask of the test run does not affect the expected ACL.
  void Dir(const std::string& name) {
    fs::create_directory(scene_.At("@/" + name));
    ::chmod(scene_.At("@/" + name).c_str(), 0755);
  }
  void File(const std::string& name) {
    std::ofstream(scene_.At("@/" + name)) << "data\n";
    ::chmod(scene_.At("@/" + name).c_str(), 0644);
  }
  std::string P(const std::string& name) const { return scene_.At("@/" + name); }
  Outcome Run(pelmora_test::Action action, const std::string& list) {
    return scene_.Run(action, {{"CustomActionData", list}});
  }
  void ExpectFolder(const std::string& name, const char* dir, const char* file) {
    EXPECT_EQ(AccessAcl(P(name)), dir) << name;
    // A plain folder has no default ACL, while a processed one has the same text as its access
    // ACL. The comparison is between addresses, so callers pass the constant kPlainDir itself.
    EXPECT_EQ(DefaultAcl(P(name)), dir == kPlainDir ? "" : dir) << name;
    EXPECT_EQ(AccessAcl(P(name + "/file")), file) << name;
  }

  Scene scene_;
};

TEST_F(DirPermissions, UnlockThenLockEveryListedFolderAndOnlyThose) {
  // The double and the trailing separator produce empty entries, which must neither end the list
  // nor cause a log line.
  const std::string list = P("a") + ";;" + P("b") + ";";
  Outcome outcome = Run(&ZelDirPermissionsUnlock, list);
  EXPECT_EQ(outcome.result, 0u);
  EXPECT_TRUE(outcome.log.empty());
  for (const char* folder : {"a", "a/sub", "b"}) ExpectFolder(folder, kUnlockedDir, kUnlockedFile);
  ExpectFolder("unlisted", kPlainDir, "user::rw-\ngroup::r--\nother::r--\n");
  ExpectFolder("outside", kPlainDir, "user::rw-\ngroup::r--\nother::r--\n");

  outcome = Run(&ZelDirPermissionsLock, list);
  EXPECT_EQ(outcome.result, 0u);
  EXPECT_TRUE(outcome.log.empty());
  for (const char* folder : {"a", "a/sub", "b"}) ExpectFolder(folder, kLockedDir, kLockedFile);
  ExpectFolder("outside", kPlainDir, "user::rw-\ngroup::r--\nother::r--\n");
}

TEST_F(DirPermissions, AMissingFolderDoesNotStopTheOthers) {
  // The missing folder comes first, so b is unlocked only if the action goes on after it.
  const Outcome outcome = Run(&ZelDirPermissionsUnlock, P("missing") + ";" + P("b"));
  EXPECT_EQ(outcome.result, 0u);
  ExpectFolder("b", kUnlockedDir, kUnlockedFile);
  EXPECT_FALSE(fs::exists(P("missing")));
}

TEST_F(DirPermissions, NoListOrAListTooLongForItsBufferDoesNothing) {
  struct Case {
    const char* what;
    std::string list;
    bool processed;
  };
  const std::string folder = P("b");
  // The long lists name the same folder and are padded with separators, so only their length
  // differs: 259 characters and a terminator fit in 260, while 260 characters do not.
  const Case cases[] = {
      {"no CustomActionData", "", false},
      {"only separators", ";;;", false},
      {"260 characters", folder + std::string(260 - folder.size(), ';'), false},
      {"259 characters", folder + std::string(259 - folder.size(), ';'), true},
  };
  // In this order: the folder stays plain until the last case.
  for (const Case& c : cases) {
    for (const auto action : {&ZelDirPermissionsUnlock, &ZelDirPermissionsLock}) {
      const Outcome outcome = Run(action, c.list);
      EXPECT_EQ(outcome.result, 0u) << c.what;
    }
    // Unlock then lock leaves the locked entry behind; nothing at all when the list was not read.
    if (c.processed) {
      ExpectFolder("b", kLockedDir, kLockedFile);
    } else {
      ExpectFolder("b", kPlainDir, "user::rw-\ngroup::r--\nother::r--\n");
    }
  }
}

}  // namespace
