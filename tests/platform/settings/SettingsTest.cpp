#include "platform/settings/Settings.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace tessary::platform {
namespace {

TEST(SettingsTest, ReadsTheCapitalisedVariableOrTheFallback) {
  unsetenv("TESSARY_ISSUE_SALT");
  EXPECT_FALSE(ReadSetting("issue_salt").has_value());
  EXPECT_EQ(ReadSetting("issue_salt", "default"), "default");

  setenv("TESSARY_ISSUE_SALT", "pepper", 1);
  EXPECT_EQ(ReadSetting("issue_salt").value(), "pepper");
  EXPECT_EQ(ReadSetting("issue_salt", "default"), "pepper");

  setenv("TESSARY_ISSUE_SALT", "", 1);  // set but empty is a value, not "unset"
  EXPECT_EQ(ReadSetting("issue_salt", "default"), "");
}

TEST(SettingsTest, FoldersComeFromTheTestProcessVariables) {
  EXPECT_EQ(CommonDataFolder(), std::getenv("TESSARY_COMMON_DATA"));
  EXPECT_EQ(UserDataFolder(), std::getenv("TESSARY_USER_DATA"));
  // Parallel test processes keep their named objects apart only through it.
  EXPECT_EQ(NamedObjectPrefix(), std::getenv("TESSARY_NAMESPACE"));
}

// A service started without HOME must not keep the user's key under /tmp,
// where any other user may have made the folder first.
TEST(SettingsTest, WithoutHomeTheAccountsHomeHoldsTheUserFolder) {
  unsetenv("TESSARY_USER_DATA");
  unsetenv("TESSARY_COMMON_DATA");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  const passwd* account = getpwuid(geteuid());
  ASSERT_NE(account, nullptr);
  const std::string expected = std::string(account->pw_dir) + "/.local/share/tessary";
  EXPECT_EQ(UserDataFolder(), expected);
  if (access("/var/lib/tessary", W_OK) != 0) {
    EXPECT_EQ(CommonDataFolder(), expected);
  }
}

}  // namespace
}  // namespace tessary::platform
