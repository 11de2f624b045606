#include "platform/ini/IniFile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

namespace tessary::platform {
namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(IniFileTest, ReadsValuesAsStoresExpect) {
  auto path = test::MakeTempDir("ini") / "store.ini";
  Spit(path,
       "; comment\r\n"
       "[other]\r\n"
       "rand=AAA\r\n"
       "[PeerId]\r\n"
       "  Rand =  \"7QX\"  \r\n"
       "empty=\r\n"
       "long=0123456789\n");
  struct {
    const char* label;
    const char* section;
    const char* key;
    size_t max_length;
    std::string expected;
  } const rows[] = {
      // Names match without regard to case; blanks and quotes around a value go.
      {"case_blanks_quotes", "peerid", "rand", 100, "7QX"},
      // A key present with no value is an empty text, not the fallback.
      {"present_but_empty", "peerid", "empty", 100, ""},
      {"missing_key", "peerid", "computer", 100, "dflt"},
      {"missing_section", "none", "rand", 100, "dflt"},
      {"value_truncated", "peerid", "long", 4, "0123"},
      {"fallback_truncated", "peerid", "nothing", 2, "df"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(IniFile::ReadString(path, row.section, row.key, "dflt", row.max_length),
              row.expected);
  }
  EXPECT_EQ(IniFile::ReadString(path.parent_path() / "absent.ini", "peerid", "rand", "000", 10),
            "000");
}

TEST(IniFileTest, WritesKeepEveryOtherLine) {
  auto path = test::MakeTempDir("ini") / "store.ini";
  ASSERT_TRUE(IniFile::WriteString(path, "peerid", "rand", "ABC"));
  ASSERT_TRUE(IniFile::WriteString(path, "other", "x", "1"));
  ASSERT_TRUE(IniFile::WriteString(path, "peerid", "computer", "00FF"));
  ASSERT_TRUE(IniFile::WriteString(path, "PEERID", "RAND", "XYZ"));  // replaces, same section
  EXPECT_EQ(Slurp(path), "[peerid]\r\nRAND=XYZ\r\ncomputer=00FF\r\n[other]\r\nx=1\r\n");
  EXPECT_EQ(IniFile::ReadString(path, "peerid", "rand", "", 10), "XYZ");
  EXPECT_EQ(IniFile::ReadString(path, "other", "x", "", 10), "1");
  // Nothing but the writers' lock file is left beside the file.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"store.ini", "store.ini.lock"}));
}

TEST(IniFileTest, RefusesWritesThatCannotLand) {
  auto folder = test::MakeTempDir("ini");
  auto path = folder / "store.ini";
  ASSERT_TRUE(IniFile::WriteString(path, "s", "k", "v"));
  struct {
    const char* label;
    std::filesystem::path path;
    const char* section;
    const char* key;
    const char* value;
  } const rows[] = {
      {"missing_folder", folder / "no" / "store.ini", "s", "k", "v"},
      // A line break would forge another key or section.
      {"value_line_break", path, "s", "k", "v\r\n[peerid]\r\nrand=000"},
      {"key_with_equals", path, "s", "k=x", "v"},
      {"empty_key", path, "s", "", "v"},
      // Names that would not read back as themselves: a write reported as
      // done that no read could find, or that lands under another name.
      {"comment_key", path, "s", ";k", "v"},
      {"section_head_key", path, "s", "[t]", "v"},
      {"blank_around_key", path, "s", " k", "v"},
      {"blank_around_section", path, "s ", "k", "v"},
      {"bracket_in_section", path, "s]x", "k", "v"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_FALSE(IniFile::WriteString(row.path, row.section, row.key, row.value));
  }
  EXPECT_EQ(Slurp(path), "[s]\r\nk=v\r\n");
}

TEST(IniFileTest, ALockFilePlantedAsALinkOrFifoRefusesTheWrite) {
  // Another user of the folder may plant either where the lock file goes:
  // a link must not be followed (and created or locked), a FIFO not block.
  auto folder = test::MakeTempDir("ini");
  auto victim = folder / "victim";
  Spit(victim, "mine");
  struct {
    const char* label;
    std::function<void(const std::filesystem::path& lock)> plant;
  } const rows[] = {
      {"link to a file", [&](const auto& lock) { std::filesystem::create_symlink(victim, lock); }},
      {"dangling link", [&](const auto& lock) { std::filesystem::create_symlink(folder / "made", lock); }},
      {"fifo", [](const auto& lock) { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    auto path = folder / (std::string(row.label) + ".ini");
    row.plant(folder / (std::string(row.label) + ".ini.lock"));
    EXPECT_FALSE(IniFile::WriteString(path, "s", "k", "v"));
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  EXPECT_EQ(Slurp(victim), "mine");
  EXPECT_FALSE(std::filesystem::exists(folder / "made"));
}

// Two processes writing one store: each write reads, changes and replaces
// the file, so without a lock shared by the processes most keys of one
// writer are dropped by the other's rename, each write reporting success.
TEST(IniFileTest, WritesFromTwoProcessesAllLand) {
  auto path = test::MakeTempDir("ini") / "store.ini";
  constexpr int kKeysEach = 100;
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      int failed = 0;
      for (int k = 0; k < kKeysEach; ++k) {
        failed += !IniFile::WriteString(path, "s", "w" + std::to_string(w) + "k" + std::to_string(k), "v");
      }
      _exit(failed == 0 ? 0 : 1);
    }
  }
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  int lost = 0;
  for (int w = 0; w < 2; ++w) {
    for (int k = 0; k < kKeysEach; ++k) {
      lost += IniFile::ReadString(path, "s", "w" + std::to_string(w) + "k" + std::to_string(k), "", 10) != "v";
    }
  }
  EXPECT_EQ(lost, 0) << "keys lost of " << 2 * kKeysEach;
}

TEST(IniFileTest, WriteFollowsNoLinkPlantedInTheFolder) {
  // The store's folder is shared with other users: one of them may plant a
  // link where the write's scratch file used to go, aiming at a file of ours.
  auto folder = test::MakeTempDir("ini");
  auto path = folder / "store.ini";
  auto victim = folder / "victim";
  Spit(victim, "mine");
  std::filesystem::path planted = path;
  planted += ".tmp" + std::to_string(getpid());
  std::filesystem::create_symlink(victim, planted);
  ASSERT_TRUE(IniFile::WriteString(path, "s", "k", "v"));
  EXPECT_EQ(Slurp(victim), "mine");
  EXPECT_EQ(Slurp(path), "[s]\r\nk=v\r\n");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
}

TEST(IniFileTest, StoreThatIsALinkIsNotReadThrough) {
  // A link planted as the store itself: reading through it would hand out
  // the target's lines, and a write would copy them into the shared file.
  auto folder = test::MakeTempDir("ini");
  auto path = folder / "store.ini";
  auto secret = folder / "secret";
  Spit(secret, "[s]\r\nk=private\r\n[other]\r\nkey=private\r\n");
  std::filesystem::create_symlink(secret, path);
  EXPECT_EQ(IniFile::ReadString(path, "s", "k", "dflt", 10), "dflt");
  ASSERT_TRUE(IniFile::WriteString(path, "s", "x", "v"));
  EXPECT_EQ(Slurp(path), "[s]\r\nx=v\r\n");
  EXPECT_EQ(Slurp(secret), "[s]\r\nk=private\r\n[other]\r\nkey=private\r\n");
}

TEST(IniFileTest, WritesFromSeveralThreadsAllLand) {
  auto path = test::MakeTempDir("ini") / "store.ini";
  constexpr int kThreads = 4, kKeysEach = 10;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int k = 0; k < kKeysEach; ++k) {
        EXPECT_TRUE(IniFile::WriteString(path, "s", "k" + std::to_string(t * kKeysEach + k), "v"));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  // Each write reads the file, changes a line and replaces it: one that
  // starts while another is under way must not drop the other's key.
  for (int key = 0; key < kThreads * kKeysEach; ++key) {
    EXPECT_EQ(IniFile::ReadString(path, "s", "k" + std::to_string(key), "", 10), "v") << key;
  }
}

TEST(IniFileTest, OversizedFileReadsAsEmpty) {
  auto path = test::MakeTempDir("ini") / "store.ini";
  Spit(path, "[s]\r\nk=v\r\n" + std::string(IniFile::kMaxFileSize, ';'));
  EXPECT_EQ(IniFile::ReadString(path, "s", "k", "dflt", 10), "dflt");
}

}  // namespace
}  // namespace tessary::platform
