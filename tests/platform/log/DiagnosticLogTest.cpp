/*
 * Checks the cause log from outside: the tests set TESSARY_LOG, log a cause, then look at what is
 * on disk. Each test works in its own temporary folder, so a file found there comes from that
 * test. The variable belongs to the whole process, so each test unsets it at the end to keep its
 * sink from the next one.
 */
#include "platform/log/DiagnosticLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestEnvironment.h"

namespace tessary::platform {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A sink named once and then unset, or set empty, hears nothing more.
TEST(DiagnosticLogTest, IsOffUntilTheSettingNamesASink) {
  const auto path = test::MakeTempDir("log-off") / "causes.log";
  setenv("TESSARY_LOG", path.c_str(), 1);
  unsetenv("TESSARY_LOG");
  EXPECT_FALSE(DiagnosticsEnabled());
  LogCause("nobody hears this");
  EXPECT_FALSE(std::filesystem::exists(path));

  setenv("TESSARY_LOG", "", 1);
  EXPECT_FALSE(DiagnosticsEnabled());
  LogCause("nor this");
  EXPECT_FALSE(std::filesystem::exists(path));
  unsetenv("TESSARY_LOG");
}

TEST(DiagnosticLogTest, AppendsOneLinePerCauseWithItsPlace) {
  const auto path = test::MakeTempDir("log-on") / "causes.log";
  setenv("TESSARY_LOG", path.c_str(), 1);
  ASSERT_TRUE(DiagnosticsEnabled());

  LogCause("first cause");
  // Must stay directly above the call it counts to, because the logged place is compared with this
  // number. The space searched for after the number keeps 12 from matching 120.
  const int line = __LINE__ + 1;
  LogCause("second cause");

  const std::string text = ReadAll(path);
  EXPECT_NE(text.find("first cause\n"), std::string::npos);
  EXPECT_NE(text.find("DiagnosticLogTest.cpp:" + std::to_string(line) + " "), std::string::npos) << text;
  EXPECT_LT(text.find("first cause"), text.find("second cause"));
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // The mask drops the file type bits: a regular file's 0100600 compares as 0600.
  EXPECT_EQ(status.st_mode & 0777, 0600u);  // causes may name the user's files
  unsetenv("TESSARY_LOG");
}

TEST(DiagnosticLogTest, DoesNotWriteThroughALinkInPlaceOfTheFile) {
  const auto folder = test::MakeTempDir("log-link");
  const auto victim = folder / "victim";
  { std::ofstream(victim) << "kept"; }
  // The link sits under the sink's own name, so a log that followed it would append to the victim
  // and change "kept".
  std::filesystem::create_symlink(victim, folder / "causes.log");
  setenv("TESSARY_LOG", (folder / "causes.log").c_str(), 1);
  LogCause("must not land in the victim");
  EXPECT_EQ(ReadAll(victim), "kept");
  unsetenv("TESSARY_LOG");
}

}  // namespace
}  // namespace tessary::platform
