#include "platform/file/FileFinder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/file/FileAttributes.h"
#include "platform/file/FileSystem.h"
#include "platform/file/Win32Error.h"
#include "tests/platform/file/FileTestFolder.h"

namespace tessary::platform {
namespace {

std::map<std::u16string, FileEntry> ListAll(const std::u16string& folder) {
  std::map<std::u16string, FileEntry> entries;
  FileFinder finder(folder);
  EXPECT_EQ(finder.error(), ERROR_SUCCESS);
  for (FileEntry entry; finder.Next(entry);) entries[entry.name] = entry;
  EXPECT_EQ(finder.error(), ERROR_NO_MORE_FILES);
  return entries;
}

// '*' and '?' are legal in names here; treating them as wildcards would
// list or delete files the caller never named.
TEST(FileFinderTest, ListsEveryEntryByItsExactName) {
  FileTestFolder folder("find");
  folder.Write(u"a*b", "12345");
  folder.Write(u"c?d", "1");
  folder.Write(u"*");
  folder.Write(u".hidden");
  folder.Write(u"\u4E2D\u6587.txt", "12");
  folder.Folder(u"sub/deeper");

  auto entries = ListAll(folder.Path(u""));
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[u"a*b"].size, 5u);
  EXPECT_EQ(entries[u"a*b"].attributes, FileAttribute::kNormal);
  EXPECT_EQ(entries[u"c?d"].size, 1u);
  EXPECT_EQ(entries[u"\u4E2D\u6587.txt"].size, 2u);
  EXPECT_EQ(entries[u".hidden"].attributes, FileAttribute::kHidden);
  EXPECT_EQ(entries[u"sub"].attributes, FileAttribute::kDirectory);
  EXPECT_EQ(entries[u"sub"].size, 0u);
  EXPECT_EQ(entries.count(u"."), 0u);
  EXPECT_EQ(entries.count(u".."), 0u);
}

TEST(FileFinderTest, AFolderNamedStarIsListedAsItself) {
  FileTestFolder folder("find-star");
  folder.Write(u"outside");
  folder.Write(u"*/inside");
  auto entries = ListAll(folder.Path(u"*"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.begin()->first, u"inside");
}

// Other programs may write names that are not UTF-8 (GBK bytes, say); a
// folder holding one must still be emptied by what the finder lists.
TEST(FileFinderTest, NamesThatAreNotUtf8CanBeRemovedByTheListedName) {
  FileTestFolder folder("find-bytes");
  const std::filesystem::path root = folder.root();
  std::ofstream(root / "\xD6\xD0.txt") << "gbk";
  std::filesystem::create_directory(root / "bad\xFF");
  std::ofstream(root / "\xC3\xA9") << "utf-8";  // the same bytes as the UTF-8 name below

  auto entries = ListAll(folder.Path(u""));
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& [name, entry] : entries) {
    std::u16string path = folder.Path(u"") + u"/" + name;
    DWORD removed = (entry.attributes & FileAttribute::kDirectory) != 0 ? RemoveFolder(path) : DeleteFile(path);
    EXPECT_EQ(removed, ERROR_SUCCESS) << Utf16ToUtf8(name);
  }
  EXPECT_TRUE(std::filesystem::is_empty(root));
  // Only one UTF-16 name reaches a file: its bytes spelled one by one do not.
  std::ofstream(root / "\xC3\xA9") << "utf-8";
  EXPECT_EQ(DeleteFile(folder.Path(u"") + u"/" + std::u16string{char16_t(0xDCC3), char16_t(0xDCA9)}),
            ERROR_INVALID_NAME);
  EXPECT_EQ(DeleteFile(folder.Path(u"\u00E9")), ERROR_SUCCESS);
}

struct OpenFailureCase {
  const char* label;
  std::u16string relative;
  DWORD expected;
};

TEST(FileFinderTest, FoldersThatCannotBeListedSayWhy) {
  FileTestFolder folder("find-fail");
  folder.Write(u"file");
  const OpenFailureCase cases[] = {
      {"missing folder", u"missing", ERROR_PATH_NOT_FOUND},
      {"pattern, not a folder", u"?", ERROR_PATH_NOT_FOUND},
      {"a file", u"file", ERROR_DIRECTORY},
  };
  for (const auto& c : cases) {
    FileFinder finder(folder.Path(c.relative));
    EXPECT_EQ(finder.error(), c.expected) << c.label;
    FileEntry entry;
    EXPECT_FALSE(finder.Next(entry)) << c.label;
  }
}

}  // namespace
}  // namespace tessary::platform
