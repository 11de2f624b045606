#include "platform/settings/Settings.h"

#include <cstdlib>
#include <gtest/gtest.h>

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
  EXPECT_NE(NamedObjectPrefix(), "");
}

}  // namespace
}  // namespace tessary::platform
