// Reading and writing process environment variables.
#include <gtest/gtest.h>
#include <platform/environment.h>

#include <cstdlib>
#include <string>

namespace {

constexpr char kName[] = "CVPLAT_ENVIRONMENT_TEST_VARIABLE";

// Clears the test variable on both sides of each test, so none depends on what an earlier one or
// the caller left set.
class Environment : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv(kName); }
  void TearDown() override { ::unsetenv(kName); }
};

TEST_F(Environment, SetGetOverwriteUnset) {
  EXPECT_EQ(cvplat::GetEnvironment(kName), std::nullopt);

  ASSERT_TRUE(cvplat::SetEnvironment(kName, "first"));
  EXPECT_EQ(cvplat::GetEnvironment(kName), "first");
  // Reading through getenv shows that the value reached the real process environment and not a
  // private copy.
  EXPECT_STREQ(std::getenv(kName), "first");

  // An equals sign is legal in a value; only a name cannot contain it.
  ASSERT_TRUE(cvplat::SetEnvironment(kName, "second=with equals & spaces"));
  EXPECT_EQ(cvplat::GetEnvironment(kName), "second=with equals & spaces");

  ASSERT_TRUE(cvplat::UnsetEnvironment(kName));
  EXPECT_EQ(cvplat::GetEnvironment(kName), std::nullopt);
  EXPECT_TRUE(cvplat::UnsetEnvironment(kName)) << "unsetting an unset variable is not an error";
}

TEST_F(Environment, EmptyValueIsSetNotUnset) {
  ASSERT_TRUE(cvplat::SetEnvironment(kName, ""));
  const std::optional<std::string> value = cvplat::GetEnvironment(kName);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, "");
}

TEST_F(Environment, RefusesNamesAndValuesTheEnvironmentCannotHold) {
  // The length 8 keeps the NUL and the X in the last name. Code that passed it on as a C string
  // would cut it to "CVPLAT", which is checked below.
  const std::string badNames[] = {"", "=", "A=B", "=CVPLAT", std::string("CVPLAT\0X", 8)};
  for (const std::string& name : badNames) {
    EXPECT_FALSE(cvplat::SetEnvironment(name, "value")) << name;
    EXPECT_EQ(cvplat::GetEnvironment(name), std::nullopt) << name;
    EXPECT_FALSE(cvplat::UnsetEnvironment(name)) << name;
  }
  // Neither half of a refused "A=B" may have been created.
  EXPECT_EQ(std::getenv("A"), nullptr);
  EXPECT_EQ(std::getenv("CVPLAT"), nullptr);

  // Nine characters: "cut", a NUL and "short". The call must refuse the value and not store the
  // shortened "cut".
  EXPECT_FALSE(cvplat::SetEnvironment(kName, std::string("cut\0short", 9)));
  EXPECT_EQ(cvplat::GetEnvironment(kName), std::nullopt);
}

}  // namespace
