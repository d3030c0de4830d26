// SetNamedSecurityInfoA on real folders: the DACL's Authenticated Users entry as a POSIX group
// entry, inherited by what lies below, links never followed, everything else kept.
#include <gtest/gtest.h>
#include <platform/security.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/acl_reading.h"

namespace {

namespace fs = std::filesystem;
using testing_support::AccessAcl;
using testing_support::DefaultAcl;

// These are the access lists that plain modes 0755 and 0644 give, with no named entry and no mask,
// so any entry the call adds shows up as a difference.
constexpr char kPlainDir[] = "user::rwx\ngroup::r-x\nother::r-x\n";
constexpr char kPlainFile[] = "user::rw-\ngroup::r--\nother::r--\n";

// Each test gets a fresh folder tree. Apply turns an SDDL string into one call on a path below
// root_, and ExpectUntouched checks that a path still has the plain list it was created with.
class NamedSecurity : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the string must be writable, and root_ can be
    // taken from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "corvane-acl-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The old value is copied before setenv runs, because setenv may invalidate the pointer getenv
    // returned. hadGroup_ keeps "unset" apart from "set but empty" for TearDown.
    const char* previous = ::getenv("CORVANE_AUTHENTICATED_USERS_GROUP");
    if (previous != nullptr) previousGroup_ = previous;
    hadGroup_ = previous != nullptr;
    ::setenv("CORVANE_AUTHENTICATED_USERS_GROUP", "users", 1);
    // root/target/{file, sub/{deeper/file2}, link -> root/outside}, root/outside/file
    Dir("target");
    File("target/file");
    Dir("target/sub");
    Dir("target/sub/deeper");
    File("target/sub/deeper/file2");
    Dir("outside");
    File("outside/file");
    // Both links lead out of target, one to a folder and one to a file, so following either would
    // change something under outside.
    fs::create_directory_symlink(root_ + "/outside", root_ + "/target/link");
    fs::create_symlink(root_ + "/outside/file", root_ + "/target/filelink");
  }
  void TearDown() override {
    if (hadGroup_) {
      ::setenv("CORVANE_AUTHENTICATED_USERS_GROUP", previousGroup_.c_str(), 1);
    } else {
      ::unsetenv("CORVANE_AUTHENTICATED_USERS_GROUP");
    }
    std::error_code ignored;
    // remove_all deletes links themselves rather than what they point to, and the error_code
    // overload keeps a failed cleanup from throwing.
    fs::remove_all(root_, ignored);
  }
  void Dir(const std::string& name) {
    // The umask can narrow the mode given at creation, so the chmod that follows sets the exact
    // bits the plain lists expect.
    fs::create_directory(root_ + "/" + name);
    ::chmod((root_ + "/" + name).c_str(), 0755);
  }
  void File(const std::string& name) {
    std::ofstream(root_ + "/" + name) << "data\n";
    ::chmod((root_ + "/" + name).c_str(), 0644);
  }
  std::string P(const std::string& name) const { return root_ + "/" + name; }

  // Returns the status of the call, so tests can check refusals as well as success. A string that
  // doesn't parse is reported as a test failure here.
  DWORD Apply(const char* sddl, const std::string& name,
              SECURITY_INFORMATION parts = DACL_SECURITY_INFORMATION) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    // This will point into the descriptor rather than to a copy, so the descriptor is freed only
    // after the call has used it.
    PACL dacl = nullptr;
    EXPECT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    std::string path = P(name);
    const DWORD status =
        SetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT, parts, nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
    return status;
  }
  void ExpectUntouched(const std::string& name, bool folder) {
    EXPECT_EQ(AccessAcl(P(name)), folder ? kPlainDir : kPlainFile) << name;
    // Only folders can carry a default list, so files are compared by their access list alone.
    if (folder) {
      EXPECT_EQ(DefaultAcl(P(name)), "") << name;
    }
  }

  std::string root_;
  std::string previousGroup_;
  bool hadGroup_ = false;
};

TEST_F(NamedSecurity, InheritableFullAccessReachesEverythingBelowButNoLink) {
  ASSERT_EQ(Apply("D:(A;CIOI;FA;;;AU)", "target"), ERROR_SUCCESS);
  // The mask is the union of the group entries: r-x for the owning group and rwx for users give
  // rwx. Owner, owning group and other keep their bits.
  const char* dir = "user::rwx\ngroup::r-x\ngroup:users:rwx\nmask::rwx\nother::r-x\n";
  const char* file = "user::rw-\ngroup::r--\ngroup:users:rwx\nmask::rwx\nother::r--\n";
  for (const char* folder : {"target", "target/sub", "target/sub/deeper"}) {
    EXPECT_EQ(AccessAcl(P(folder)), dir) << folder;
    EXPECT_EQ(DefaultAcl(P(folder)), dir) << folder;
  }
  EXPECT_EQ(AccessAcl(P("target/file")), file);
  EXPECT_EQ(AccessAcl(P("target/sub/deeper/file2")), file);
  ExpectUntouched("outside", true);
  ExpectUntouched("outside/file", false);

  // A file created afterwards inherits the entry through the default list.
  std::ofstream(P("target/sub/new")) << "x";
  // Only the start of the entry is matched. Creating a file asks for at most 0666, which narrows
  // the mask and not the named entry, so the whole list differs from the one above.
  EXPECT_NE(AccessAcl(P("target/sub/new")).find("group:users:rw"), std::string::npos);
}

TEST_F(NamedSecurity, NoRightsReplacesTheEntryAndKeepsTheOwner) {
  ::chmod(P("target").c_str(), 0700);
  ASSERT_EQ(Apply("D:(A;CIOI;FA;;;AU)", "target"), ERROR_SUCCESS);
  // An empty rights field is still an entry, so users ends up with --- instead of being dropped
  // from the list.
  ASSERT_EQ(Apply("D:(A;CIOI;;;;AU)", "target"), ERROR_SUCCESS);
  // The mask is worked out again: group --- and users --- give ---, not the rwx left by the first
  // call. The owner keeps rwx from mode 0700.
  EXPECT_EQ(AccessAcl(P("target")), "user::rwx\ngroup::---\ngroup:users:---\nmask::---\nother::---\n");
  EXPECT_EQ(DefaultAcl(P("target")), "user::rwx\ngroup::---\ngroup:users:---\nmask::---\nother::---\n");
  // Here the owning group still has r-x, so the mask falls only to r-x and that group loses
  // nothing.
  EXPECT_EQ(AccessAcl(P("target/sub")),
            "user::rwx\ngroup::r-x\ngroup:users:---\nmask::r-x\nother::r-x\n");
  EXPECT_EQ(AccessAcl(P("target/file")),
            "user::rw-\ngroup::r--\ngroup:users:---\nmask::r--\nother::r--\n");
  ExpectUntouched("outside", true);
}

TEST_F(NamedSecurity, EntriesWithoutInheritanceStayOnTheObject) {
  // FR and FX together give r-x, and without CI or OI the folder gets no default list and its
  // children no entry.
  ASSERT_EQ(Apply("D:(A;;FRFX;;;AU)", "target"), ERROR_SUCCESS);
  EXPECT_EQ(AccessAcl(P("target")),
            "user::rwx\ngroup::r-x\ngroup:users:r-x\nmask::r-x\nother::r-x\n");
  EXPECT_EQ(DefaultAcl(P("target")), "");
  ExpectUntouched("target/sub", true);
  ExpectUntouched("target/file", false);
}

TEST_F(NamedSecurity, TheGroupComesFromTheEnvironment) {
  ::setenv("CORVANE_AUTHENTICATED_USERS_GROUP", "nogroup", 1);
  ASSERT_EQ(Apply("D:(A;;FA;;;AU)", "target/file"), ERROR_SUCCESS);
  EXPECT_EQ(AccessAcl(P("target/file")),
            "user::rw-\ngroup::r--\ngroup:nogroup:rwx\nmask::rwx\nother::r--\n");
  ::setenv("CORVANE_AUTHENTICATED_USERS_GROUP", "no-such-group-here", 1);
  // The group is looked up on each call, and an unknown one fails before anything is written.
  // target is still plain because the first call named only target/file.
  EXPECT_EQ(Apply("D:(A;CIOI;FA;;;AU)", "target"), ERROR_NONE_MAPPED);
  ExpectUntouched("target", true);
}

TEST_F(NamedSecurity, RequestsWithoutAPosixFormChangeNothing) {
  struct Case {
    const char* sddl;
    SECURITY_INFORMATION parts;
    DWORD status;
  };
  // In order: a trustee other than Authenticated Users, a deny entry, a DACL request combined with
  // an owner change, and a SACL request. The combined request is refused whole; its DACL half
  // isn't applied.
  const Case cases[] = {
      {"D:(A;CIOI;FA;;;WD)", DACL_SECURITY_INFORMATION, ERROR_NONE_MAPPED},
      {"D:(D;CIOI;FA;;;AU)", DACL_SECURITY_INFORMATION, ERROR_NOT_SUPPORTED},
      {"D:(A;CIOI;FA;;;AU)", DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION,
       ERROR_NOT_SUPPORTED},
      {"D:(A;CIOI;FA;;;AU)", SACL_SECURITY_INFORMATION, ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Apply(c.sddl, "target", c.parts), c.status) << c.sddl;
    ExpectUntouched("target", true);
    ExpectUntouched("target/file", false);
  }
  // Called directly because Apply always passes a DACL parsed from a string. On Windows a null
  // DACL grants everyone full access; here it is refused.
  std::string path = P("target");
  EXPECT_EQ(SetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, nullptr, nullptr),
            ERROR_NOT_SUPPORTED);
  EXPECT_EQ(Apply("D:(A;CIOI;FA;;;AU)", "missing"), ERROR_FILE_NOT_FOUND);
}

}  // namespace
