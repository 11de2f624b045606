// Folders below the machine's shared folder: made and walked without
// following a link, and never used when another user can change them.

#include "platform/file/SharedFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "platform/file/Win32Error.h"
#include "tests/support/TestEnvironment.h"

namespace tessary::platform {
namespace {

namespace fs = std::filesystem;

// Three calls in turn: the first finds Maker and makes only Product, the second finds both and
// must succeed again, and the third is refused because of its ".." instead of being resolved to a
// Product directly below the base.
TEST(SharedFolderTest, MissingFoldersAreMadeAndPresentOnesKept) {
  const fs::path base = test::MakeTempDir("shared");
  fs::create_directories(base / "Maker");
  EXPECT_EQ(MakeSharedFolders(base.string(), "Maker/Product"), ERROR_SUCCESS);
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(base / "Maker" / "Product")));
  EXPECT_EQ(MakeSharedFolders(base.string(), "Maker/Product"), ERROR_SUCCESS) << "made once, then walked";
  EXPECT_EQ(MakeSharedFolders(base.string(), "Maker/../Product"), ERROR_INVALID_NAME);
}

// Each row plants what another user could leave in the shared folder; the
// walk must refuse it and make nothing through it or below it.
TEST(SharedFolderTest, ALinkOrAFolderAnotherUserCanChangeIsRefused) {
  struct Case {
    const char* label;
    // Runs once base and outside exist and before the call under test. Planted links lead to
    // outside, so anything made through one shows up there.
    std::function<void(const fs::path& base, const fs::path& outside)> plant;
    DWORD expected;
    bool needsRoot = false;
  };
  const Case cases[] = {
      {"the first folder is a link",
       [](const fs::path& base, const fs::path& outside) { fs::create_directory_symlink(outside, base / "Maker"); },
       ERROR_ACCESS_DENIED},
      {"the last folder is a link",
       [](const fs::path& base, const fs::path& outside) {
         fs::create_directories(base / "Maker");
         fs::create_directory_symlink(outside, base / "Maker" / "Product");
       },
       ERROR_ACCESS_DENIED},
      {"a folder every user may write, without the sticky bit",
       [](const fs::path& base, const fs::path&) {
         fs::create_directories(base / "Maker");
         // Sets mode 0777. In such a folder any user may rename or remove entries, including a
         // Product that someone else made.
         fs::permissions(base / "Maker", fs::perms::all);
       },
       ERROR_ACCESS_DENIED},
      {"the shared folder itself every user may write",
       [](const fs::path& base, const fs::path&) { fs::permissions(base, fs::perms::all); }, ERROR_ACCESS_DENIED},
      {"a folder another user owns and may write",
       [](const fs::path& base, const fs::path&) {
         fs::create_directories(base / "Maker");
         // Hands the folder to a user other than root; the -1 leaves its group alone. A failed
         // ASSERT returns only from this lambda, so the loop still goes on to make its checks.
         ASSERT_EQ(chown((base / "Maker").c_str(), 65534, -1), 0);
       },
       ERROR_ACCESS_DENIED, true},
      {"a folder another user owns but may not write",
       [](const fs::path& base, const fs::path&) {
         fs::create_directories(base / "Maker");
         ASSERT_EQ(chown((base / "Maker").c_str(), 65534, -1), 0);
         // The missing write bits are the only difference from the row before, and they turn the
         // refusal into a success. Product can still be made inside because this row runs as root,
         // which the mode does not hold back.
         fs::permissions(base / "Maker", fs::perms(0555));
       },
       ERROR_SUCCESS, true},
      {"a folder every user may write, with the sticky bit",
       [](const fs::path& base, const fs::path&) {
         fs::create_directories(base / "Maker");
         // Mode 1777: with the sticky bit, an entry can be renamed or removed only by its owner,
         // the folder's owner or root, so other users cannot swap Product for something else.
         fs::permissions(base / "Maker", fs::perms::all | fs::perms::sticky_bit);
       },
       ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The two ownership rows are passed over without a message, so a run as an ordinary user
    // succeeds without having tried them.
    if (c.needsRoot && geteuid() != 0) continue;  // only root can give a folder away
    // A new folder for each row keeps planted links and modes from reaching the next one. outside
    // lies beside base, not below it.
    const fs::path root = test::MakeTempDir("shared");
    const fs::path base = root / "common";
    const fs::path outside = root / "outside";
    fs::create_directories(base);
    fs::create_directories(outside);
    c.plant(base, outside);
    EXPECT_EQ(MakeSharedFolders(base.string(), "Maker/Product"), c.expected);
    EXPECT_TRUE(fs::is_empty(outside)) << "nothing made through a link";
    if (c.expected != ERROR_SUCCESS) {
      // One row plants Product itself as a link, so its presence alone proves nothing; only a
      // Product that is there and is not a link counts as made by the call.
      EXPECT_FALSE(fs::exists(fs::symlink_status(base / "Maker" / "Product")) &&
                   !fs::is_symlink(fs::symlink_status(base / "Maker" / "Product")))
          << "nothing made below a refused folder";
    }
  }
}

}  // namespace
}  // namespace tessary::platform
