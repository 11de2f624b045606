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

// A link given as the folder itself goes too, and what it points to stays,
// whatever separators the path ends with (a trailing one made the system
// resolve the link and the tree it names was emptied).
TEST(RemoveFolderTreeTest, LinkGivenAsTheFolderIsRemovedNotFollowed) {
  for (const char* suffix : {"", "/", "//"}) {
    SCOPED_TRACE(std::string("path ends with \"") + suffix + "\"");
    fs::path base = tessary::test::MakeTempDir("root-link");
    fs::path outside = base / "outside";
    fs::create_directories(outside / "sub");
    WriteFile(outside / "keep.txt");
    WriteFile(outside / "sub" / "keep.txt");
    fs::create_directory_symlink(outside, base / "link");
    EXPECT_TRUE(QzGlobal::RemoveFolderTree(Wide(base / "link") + tessary::platform::Utf8ToUtf16(suffix)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(base / "link")));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "sub" / "keep.txt"));
  }
}

// A folder given with trailing separators is removed as a whole.
TEST(RemoveFolderTreeTest, TrailingSeparatorsNameTheFolder) {
  fs::path root = tessary::test::MakeTempDir("slashes") / "root";
  fs::create_directories(root / "inner");
  WriteFile(root / "inner" / "leaf");
  EXPECT_TRUE(QzGlobal::RemoveFolderTree(Wide(root) + u"//"));
  EXPECT_FALSE(fs::exists(root));
}

TEST(RemoveFolderTreeTest, MissingFolderFails) {
  fs::path root = tessary::test::MakeTempDir("missing") / "nothing";
  EXPECT_FALSE(QzGlobal::RemoveFolderTree(Wide(root)));
  EXPECT_FALSE(QzGlobal::RemoveFolderTree(Wide(root.parent_path()) + u"/.."));
  EXPECT_TRUE(fs::exists(root.parent_path()));
}

}  // namespace
