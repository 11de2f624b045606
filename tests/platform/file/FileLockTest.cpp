#include "platform/file/FileLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/platform/file/FileTestFolder.h"

namespace tessary::platform {
namespace {

// One holder at a time, even inside one process; the lock goes with its
// holder, and the file it made stays for the next.
TEST(FileLockTest, RefusesASecondHolderUntilTheFirstLetsGo) {
  FileTestFolder folder("file-lock");
  FileLock first;
  ASSERT_EQ(FileLock::Acquire(folder.Path(u"claim.lock"), first), ERROR_SUCCESS);
  EXPECT_TRUE(first.IsHeld());
  {
    FileLock second;
    EXPECT_EQ(FileLock::Acquire(folder.Path(u"claim.lock"), second), ERROR_LOCK_VIOLATION);
    EXPECT_FALSE(second.IsHeld());
  }
  EXPECT_TRUE(first.IsHeld()) << "a refused claimant leaves the holder's lock alone";
  first.Release();
  FileLock third;
  EXPECT_EQ(FileLock::Acquire(folder.Path(u"claim.lock"), third), ERROR_SUCCESS);
  EXPECT_TRUE(folder.Exists(u"claim.lock"));
}

// A link planted where the lock file goes is refused, and what it points to
// is neither created nor changed.
TEST(FileLockTest, NeverFollowsALinkInItsPlace) {
  FileTestFolder folder("file-lock-link");
  folder.Write(u"decoy", "keep");
  std::filesystem::create_symlink(folder.Native(u"decoy"), folder.Native(u"present.lock"));
  std::filesystem::create_symlink(folder.Native(u"missing"), folder.Native(u"dangling.lock"));
  folder.Folder(u"folder.lock");
  for (const char16_t* name : {u"present.lock", u"dangling.lock", u"folder.lock"}) {
    FileLock lock;
    EXPECT_EQ(FileLock::Acquire(folder.Path(name), lock), ERROR_ACCESS_DENIED) << Utf16ToUtf8(name);
    EXPECT_FALSE(lock.IsHeld());
  }
  std::ifstream decoy(folder.Native(u"decoy"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(decoy), {}), "keep");
  EXPECT_FALSE(folder.Exists(u"missing"));
}

}  // namespace
}  // namespace tessary::platform
