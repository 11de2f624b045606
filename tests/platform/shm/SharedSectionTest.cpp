/*
 * Covers the life of a named shared memory section: Create makes a zeroed one or fails while a
 * live process holds the name, Open joins an existing one, and the name goes when its last holder
 * does. Holders are unique_ptrs in this process or pointers a child deliberately leaks;
 * CrashingProcess then kills the child so that no destructor runs. Failures come back as a null
 * pointer with the reason in `error`. The cases that use kName rely on earlier holders being gone.
 */
#include "platform/shm/SharedSection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file/Win32Error.h"
#include "platform/settings/Settings.h"
#include "tests/platform/shm/CrashingProcess.h"

namespace tessary::platform {
namespace {

constexpr char16_t kName[] = u"CStatisticsMemoryFileMapping";
constexpr size_t kSize = 65536;

bool AllZero(const SharedSection& section) {
  const auto* bytes = static_cast<const unsigned char*>(section.data());
  for (size_t i = 0; i < section.size(); ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST(SharedSectionTest, CreateOpenAndCreateAgain) {
  DWORD error = ERROR_SUCCESS;
  auto created = SharedSection::Create(kName, kSize, error);
  ASSERT_NE(created, nullptr) << error;
  EXPECT_EQ(created->size(), kSize);
  EXPECT_TRUE(AllZero(*created));
  // The length is given because the marker holds NUL bytes, which string functions would stop at.
  std::memcpy(created->data(), "\x00\x00\x01\x00", 4);

  auto opened = SharedSection::Open(kName, error);
  ASSERT_NE(opened, nullptr) << error;
  EXPECT_EQ(opened->size(), kSize);
  EXPECT_EQ(std::memcmp(opened->data(), "\x00\x00\x01\x00", 4), 0);
  // Written through one mapping and read through the other, so both must be the same memory and
  // not a copy. The last byte, at 65535, shows that the opened view reaches the full size.
  static_cast<char*>(opened->data())[kSize - 1] = 7;
  EXPECT_EQ(static_cast<char*>(created->data())[kSize - 1], 7);

  EXPECT_EQ(SharedSection::Create(kName, kSize, error), nullptr);
  EXPECT_EQ(error, ERROR_ALREADY_EXISTS);
}

TEST(SharedSectionTest, TheLastHolderTakesTheNameAway) {
  DWORD error = ERROR_SUCCESS;
  auto created = SharedSection::Create(kName, kSize, error);
  auto opened = SharedSection::Open(kName, error);
  ASSERT_NE(opened, nullptr);
  created.reset();
  // The section opened here is a temporary that ends with this statement, so `opened` is the last
  // holder again when it is reset below.
  EXPECT_NE(SharedSection::Open(kName, error), nullptr) << "a reader still holds it";
  opened.reset();
  EXPECT_EQ(SharedSection::Open(kName, error), nullptr);
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_NE(SharedSection::Create(kName, kSize, error), nullptr);
}

// A crashed kernel leaves its section in /dev/shm. If that counted as
// present, no later process could ever create its statistics again.
TEST(SharedSectionTest, ASectionLeftByACrashIsReplaced) {
  CrashingProcess creator([] {
    DWORD error;
    auto section = SharedSection::Create(kName, kSize, error);
    // Filled with non-zero bytes so that AllZero on the replacement proves the old contents are
    // gone.
    if (section) std::memset(section->data(), 0xAB, section->size());
    return section.release() != nullptr;  // kept to the end, as a crash would
  });
  ASSERT_TRUE(creator.worked());
  DWORD error = ERROR_SUCCESS;
  EXPECT_EQ(SharedSection::Create(kName, kSize, error), nullptr) << "the creator is alive";
  EXPECT_EQ(error, ERROR_ALREADY_EXISTS);

  creator.Kill();
  // A size other than the crashed creator's 65536 shows that the section is made anew rather than
  // the leftover being taken over.
  auto replaced = SharedSection::Create(kName, 4096, error);
  ASSERT_NE(replaced, nullptr) << error;
  EXPECT_EQ(replaced->size(), 4096u);
  EXPECT_TRUE(AllZero(*replaced));
}

TEST(SharedSectionTest, OpeningASectionLeftByACrashFindsNothing) {
  CrashingProcess creator([] {
    DWORD error;
    return SharedSection::Create(kName, kSize, error).release() != nullptr;
  });
  ASSERT_TRUE(creator.worked());
  creator.Kill();
  DWORD error = ERROR_SUCCESS;
  // A leftover with no live holder counts as absent for Open too, with the same error as a name
  // that was never created.
  EXPECT_EQ(SharedSection::Open(kName, error), nullptr);
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

TEST(SharedSectionTest, AReaderKeepsASectionAliveAfterItsCreatorCrashed) {
  CrashingProcess creator([] {
    DWORD error;
    auto section = SharedSection::Create(kName, kSize, error);
    if (section) static_cast<char*>(section->data())[0] = 'k';
    return section.release() != nullptr;
  });
  ASSERT_TRUE(creator.worked());
  DWORD error = ERROR_SUCCESS;
  auto reader = SharedSection::Open(kName, error);
  ASSERT_NE(reader, nullptr) << error;
  creator.Kill();
  // The reader's hold alone keeps the name taken, so Create must refuse here, whereas it replaces
  // a section whose holders are all dead. The 'k' below was written by the killed child and is
  // still there.
  EXPECT_EQ(SharedSection::Create(kName, kSize, error), nullptr);
  EXPECT_EQ(error, ERROR_ALREADY_EXISTS);
  EXPECT_EQ(static_cast<char*>(reader->data())[0], 'k');
}

// A process that keeps its section to the end (the statistics section is
// never destroyed) must not leave it in /dev/shm once it exits: with a
// namespace of its own, nobody would ever open that name again.
TEST(SharedSectionTest, ANormalExitTakesTheNamesAlong) {
  // Rebuilds the path of the backing file for the name "Kept", so it has to follow the naming used
  // by SharedSection. If the two differ, the child finds no file and exits with 1, and the test
  // fails instead of passing on a file that never existed.
  const std::filesystem::path file = "/dev/shm/" + NamedObjectPrefix() + "section.Kept";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DWORD error;
    // A raw pointer has no destructor, so nothing in this code frees the section. The name can go
    // only through work done at normal exit, which std::exit runs and _exit would skip.
    static SharedSection* kept = SharedSection::Create(u"Kept", kSize, error).release();
    std::exit(kept != nullptr && std::filesystem::exists(file) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child made the section";
  EXPECT_FALSE(std::filesystem::exists(file));
}

struct BadRequestCase {
  const char* label;
  std::u16string name;
  size_t size;
  DWORD expected;
};

TEST(SharedSectionTest, BadRequestsAreRefused) {
  const BadRequestCase cases[] = {
      {"size 0", u"zero", 0, ERROR_INVALID_PARAMETER},
      {"empty name", u"", 16, ERROR_INVALID_NAME},
      {"NUL in the name", std::u16string(u"a\0b", 3), 16, ERROR_INVALID_NAME},
      // Written as U+FFFD it would be the section of another name.
      {"lone surrogate in the name", std::u16string(u"a") + char16_t(0xD800), 16, ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    DWORD error = ERROR_SUCCESS;
    EXPECT_EQ(SharedSection::Create(c.name, c.size, error), nullptr) << c.label;
    EXPECT_EQ(error, c.expected) << c.label;
  }
}

// A '/' in a name must neither fail nor reach another folder.
TEST(SharedSectionTest, NamesWithSlashesAreOneObject) {
  DWORD error = ERROR_SUCCESS;
  // The name holds both real slashes and the literal text "%2F". If '/' were escaped as "%2F" and
  // '%' left alone, this name and the one with "x/" below would meet in one object, so that last
  // Open must find nothing.
  auto created = SharedSection::Create(u"Global/../x%2F\u4E2D", 64, error);
  ASSERT_NE(created, nullptr) << error;
  EXPECT_NE(SharedSection::Open(u"Global/../x%2F\u4E2D", error), nullptr);
  EXPECT_EQ(SharedSection::Open(u"Global/../x/\u4E2D", error), nullptr);
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace tessary::platform
