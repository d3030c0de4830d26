// Security descriptors from their string form: the forms understood, what the queries report for
// them, and the clear refusal of everything else.
#include <gtest/gtest.h>
#include <platform/last_error.h>
#include <platform/security.h>

namespace {

// What the four queries report of one descriptor, gathered so that a case can compare the control
// word exactly and the parts as plain flags.
struct Parsed {
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  bool dacl = false;
  bool sacl = false;
  bool owner = false;
  bool group = false;
};

// Uses EXPECT throughout because an ASSERT cannot be used in a function that returns a value;
// after a failed query the remaining ones still run.
Parsed Query(PSECURITY_DESCRIPTOR descriptor) {
  Parsed parsed;
  DWORD revision = 0;
  EXPECT_TRUE(GetSecurityDescriptorControl(descriptor, &parsed.control, &revision));
  EXPECT_EQ(revision, SDDL_REVISION_1);
  BOOL present = FALSE, defaulted = TRUE;
  PACL acl = nullptr;
  EXPECT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
  // A list marked present with a null pointer is a null DACL, which on Windows grants everyone
  // access, so it must not pass for a real list.
  parsed.dacl = present && acl != nullptr;
  EXPECT_TRUE(GetSecurityDescriptorSacl(descriptor, &present, &acl, &defaulted));
  parsed.sacl = present;
  PSID sid = nullptr;
  EXPECT_TRUE(GetSecurityDescriptorOwner(descriptor, &sid, &defaulted));
  parsed.owner = sid != nullptr;
  // sid still holds the owner here. For "O:S-1-5-32-544", which has an owner and no group, group
  // comes out false only if this call overwrites it with null.
  EXPECT_TRUE(GetSecurityDescriptorGroup(descriptor, &sid, &defaulted));
  parsed.group = sid != nullptr;
  return parsed;
}

TEST(Sddl, AcceptedFormsReportTheirParts) {
  struct Case {
    const char* text;
    SECURITY_DESCRIPTOR_CONTROL control;
    bool owner;
    bool group;
  };
  // "PAI" reads as P then AI, hence protected and auto-inherited, while "AR" sets the request
  // flag. "O:BAG:SYD:AR" splits into O:BA, G:SY and D:AR, a list that is present without holding
  // an entry.
  const Case cases[] = {
      {"D:(A;CIOI;FA;;;AU)", SE_DACL_PRESENT | SE_SELF_RELATIVE, false, false},
      {"D:(A;CIOI;;;;AU)", SE_DACL_PRESENT | SE_SELF_RELATIVE, false, false},
      {"D:PAI(A;;FRFX;;;S-1-5-11)(D;OICI;0x1F01FF;;;WD)",
       SE_DACL_PRESENT | SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED | SE_SELF_RELATIVE, false,
       false},
      {"O:BAG:SYD:AR", SE_DACL_PRESENT | SE_DACL_AUTO_INHERIT_REQ | SE_SELF_RELATIVE, true, true},
      {"O:S-1-5-32-544", SE_SELF_RELATIVE, true, false},
      {"", SE_SELF_RELATIVE, false, false},
  };
  for (const Case& c : cases) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ULONG size = 0;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(c.text, SDDL_REVISION_1,
                                                                     &descriptor, &size))
        << c.text;
    EXPECT_GT(size, 0u);
    const Parsed parsed = Query(descriptor);
    EXPECT_EQ(parsed.control, c.control) << c.text;
    // Derived from the expected control word, so the flag and the list query have to agree with
    // each other.
    EXPECT_EQ(parsed.dacl, (c.control & SE_DACL_PRESENT) != 0) << c.text;
    EXPECT_FALSE(parsed.sacl) << c.text;
    EXPECT_EQ(parsed.owner, c.owner) << c.text;
    EXPECT_EQ(parsed.group, c.group) << c.text;
    EXPECT_EQ(LocalFree(descriptor), nullptr);
  }
}

TEST(Sddl, OtherFormsFailClearly) {
  const char* refused[] = {
      "S:(AU;SA;FA;;;WD)",         // system access lists are not carried
      "D:(A;CI;FA;;;AU)",          // container inherit alone has no POSIX form
      "D:(A;OICIIO;FA;;;AU)",      // inherit-only
      "D:(A;CIOI;FA;;;XX)",        // unknown account
      "D:(A;CIOI;ZZ;;;AU)",        // unknown right
      "D:(OA;;FA;guid;;AU)",       // object entries
      "D:(A;CIOI;FA;;;AU",         // unclosed
      "D:(A;CIOI;FA;;AU)",         // a field short
      "D:X(A;;FA;;;AU)",           // unknown list flag
      "D:(A;;FA;;;AU)D:(A;;FA;;;AU)",
      "Q:BA",
      "O:S-1-",
  };
  for (const char* text : refused) {
    // Starts at a non-null value so that the null check below proves the failing call wrote to it.
    PSECURITY_DESCRIPTOR descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(0x1);
    // Cleared in each round, or the code left by the previous refusal would satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorA(text, SDDL_REVISION_1,
                                                                      &descriptor, nullptr))
        << text;
    EXPECT_EQ(descriptor, nullptr) << text;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << text;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The same "D:" is accepted under SDDL_REVISION_1 in the next test, so the revision is the only
  // reason to refuse it, and it has an error code of its own.
  EXPECT_FALSE(
      ConvertStringSecurityDescriptorToSecurityDescriptorA("D:", 2, &descriptor, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_REVISION);
}

TEST(Sddl, ForeignPointersAreNeitherQueriedNorFreed) {
  int notADescriptor = 0;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  EXPECT_FALSE(GetSecurityDescriptorControl(&notADescriptor, &control, &revision));
  // LocalFree returns null on success and the pointer itself on failure.
  EXPECT_EQ(LocalFree(&notADescriptor), &notADescriptor);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:", SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  EXPECT_EQ(LocalFree(descriptor), nullptr);
  EXPECT_EQ(LocalFree(descriptor), descriptor);  // already released
  EXPECT_FALSE(GetSecurityDescriptorControl(descriptor, &control, &revision));
}

}  // namespace
