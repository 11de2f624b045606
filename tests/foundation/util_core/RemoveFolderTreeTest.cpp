#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/util/RemoveFolderTree.h"
#include "platform/text/Utf8.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

std::u16string Wide(const fs::path& path) { return tessary::platform::Utf8ToUtf16(path.string()); }

void WriteFile(const fs::path& path) { std::ofstream(path) << "data"; }

TEST(RemoveFolderTreeTest, RemovesFilesAndFoldersInside) {
  fs::path root = tessary::test::MakeTempDir("tree") / "root";
  fs::create_directories(root / "empty");
  fs::create_directories(root / "full" / "deeper");
  WriteFile(root / "file.txt");
  WriteFile(root / "full" / "deeper" / "leaf");
  EXPECT_TRUE(QzGlobal::RemoveFolderTree(Wide(root)));
  EXPECT_FALSE(fs::exists(root));
}

// A link inside the tree goes, never what it points to.
TEST(RemoveFolderTreeTest, LinksAreRemovedNotFollowed) {
  fs::path base = tessary::test::MakeTempDir("links");
  fs::path outside = base / "outside";
  fs::create_directories(outside);
  WriteFile(outside / "keep.txt");
  fs::path root = base / "root";
  fs::create_directories(root);
  fs::create_directory_symlink(outside, root / "folder-link");
  fs::create_symlink(outside / "keep.txt", root / "file-link");
  EXPECT_TRUE(QzGlobal::RemoveFolderTree(Wide(root)));
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

// A link given as the folder itself goes too, and what it points to stays.
TEST(RemoveFolderTreeTest, LinkGivenAsTheFolderIsRemovedNotFollowed) {
  fs::path base = tessary::test::MakeTempDir("root-link");
  fs::path outside = base / "outside";
  fs::create_directories(outside);
  WriteFile(outside / "keep.txt");
  fs::create_directory_symlink(outside, base / "link");
  EXPECT_TRUE(QzGlobal::RemoveFolderTree(Wide(base / "link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(base / "link")));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST(RemoveFolderTreeTest, MissingFolderFails) {
  fs::path root = tessary::test::MakeTempDir("missing") / "nothing";
  EXPECT_FALSE(QzGlobal::RemoveFolderTree(Wide(root)));
}

}  // namespace
