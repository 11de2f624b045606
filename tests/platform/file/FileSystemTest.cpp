/*
 * Runs the file layer's delete, move, folder, size and attribute calls on a real temporary tree
 * and compares their results with Windows error numbers. The fixture gives each test its own
 * folder, whose helpers take relative UTF-16 names and turn them into the full paths that the
 * layer receives. Effects on the tree are mostly checked through std::filesystem, so the layer is
 * not the only witness to its own work. Failures that are hard to cause for real come from a
 * FileCalls object installed in place of the system's, which has to be taken out again before the
 * test returns.
 */
#include "platform/file/FileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>

#include "platform/file/FileAttributes.h"
#include "platform/file/FileCalls.h"
#include "platform/file/Win32Error.h"
#include "tests/platform/file/FileTestFolder.h"

namespace tessary::platform {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so files written by one test are not seen by
  // the next.
  FileTestFolder folder_{"files"};
};

// One row of the error table. The operation is handed the fixture's folder so that a row can build
// its paths without capturing anything.
struct OperationCase {
  const char* label;
  std::function<DWORD(const FileTestFolder&)> operation;
  DWORD expected;
};

// Callers turn these numbers into their own result codes ("0x10000 + error",
// E_FAIL only when both files were missing), so each failure must keep its
// Windows number, and a success must really have happened.
TEST_F(FileSystemTest, OperationsAnswerTheWindowsErrorNumbers) {
  folder_.Write(u"file", "abc");
  folder_.Write(u"other", "other");
  // Decoy for the lone surrogate rows below. They append the bad unit after Path() has returned,
  // so it reaches the layer without passing through the helper's own conversion to UTF-8.
  folder_.Write(u"file\uFFFD", "replacement");
  folder_.Folder(u"full/inner");
  folder_.Folder(u"empty");
  // The rows share one tree, so an operation that wrongly went through could also upset later
  // rows. Linux reports ENOENT both for a missing last name and for a missing folder above it,
  // while the expected numbers differ: "missing" gives ERROR_FILE_NOT_FOUND and "nowhere/file"
  // gives ERROR_PATH_NOT_FOUND. The errno alone is therefore not enough to pick the answer.
  const OperationCase cases[] = {
      {"delete a missing file", [](auto& f) { return DeleteFile(f.Path(u"missing")); }, ERROR_FILE_NOT_FOUND},
      {"delete in a missing folder", [](auto& f) { return DeleteFile(f.Path(u"nowhere/file")); },
       ERROR_PATH_NOT_FOUND},
      {"delete a folder", [](auto& f) { return DeleteFile(f.Path(u"empty")); }, ERROR_ACCESS_DENIED},
      {"delete with an empty path", [](auto&) { return DeleteFile(u""); }, ERROR_PATH_NOT_FOUND},
      {"delete with a NUL in the path",
       [](auto& f) { return DeleteFile(f.Path(u"file") + std::u16string(1, u'\0') + u"x"); }, ERROR_INVALID_NAME},
      // A lone surrogate has no UTF-8 form; written as U+FFFD it would name another file.
      {"delete with a lone surrogate", [](auto& f) { return DeleteFile(f.Path(u"file") + char16_t(0xD800)); },
       ERROR_INVALID_NAME},
      {"move from a lone surrogate",
       [](auto& f) { return MovePath(f.Path(u"file") + char16_t(0xDC00), f.Path(u"moved"), false); },
       ERROR_INVALID_NAME},
      {"remove a folder with entries", [](auto& f) { return RemoveFolder(f.Path(u"full")); }, ERROR_DIR_NOT_EMPTY},
      {"remove a file as a folder", [](auto& f) { return RemoveFolder(f.Path(u"file")); }, ERROR_DIRECTORY},
      {"remove a missing folder", [](auto& f) { return RemoveFolder(f.Path(u"gone")); }, ERROR_FILE_NOT_FOUND},
      {"create folders over a file", [](auto& f) { return CreateFolders(f.Path(u"file")); }, ERROR_FILE_EXISTS},
      {"create folders below a file", [](auto& f) { return CreateFolders(f.Path(u"file/sub")); },
       ERROR_PATH_NOT_FOUND},
      {"create folders that exist", [](auto& f) { return CreateFolders(f.Path(u"full/inner")); }, ERROR_SUCCESS},
      {"move onto a file without replacing", [](auto& f) { return MovePath(f.Path(u"file"), f.Path(u"other"), false); },
       ERROR_ALREADY_EXISTS},
      {"move onto a folder replacing", [](auto& f) { return MovePath(f.Path(u"file"), f.Path(u"empty"), true); },
       ERROR_ACCESS_DENIED},
      {"move a missing file", [](auto& f) { return MovePath(f.Path(u"missing"), f.Path(u"new"), false); },
       ERROR_FILE_NOT_FOUND},
      {"move into a missing folder", [](auto& f) { return MovePath(f.Path(u"file"), f.Path(u"nowhere/new"), false); },
       ERROR_PATH_NOT_FOUND},
      {"size of a folder", [](auto& f) { ULONGLONG s; return ReadFileSize(f.Path(u"empty"), s); }, ERROR_ACCESS_DENIED},
      {"size of a missing file", [](auto& f) { ULONGLONG s; return ReadFileSize(f.Path(u"missing"), s); },
       ERROR_FILE_NOT_FOUND},
      {"attributes of a missing entry", [](auto& f) { DWORD a; return ReadAttributes(f.Path(u"nowhere/x"), a); },
       ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.operation(folder_), c.expected) << c.label;
  }
  // None of the refused operations touched anything.
  EXPECT_TRUE(folder_.Exists(u"file"));
  EXPECT_TRUE(folder_.Exists(u"file\uFFFD"));
  // Still there only if RemoveFolder refused "full" before taking out anything below it.
  EXPECT_TRUE(folder_.Exists(u"full/inner"));
  EXPECT_TRUE(folder_.Exists(u"empty"));
  // Five bytes is the length of "other"; had the move without replacing gone through, the three
  // bytes of "abc" would be here.
  EXPECT_EQ(fs::file_size(folder_.Native(u"other")), 5u);
}

TEST_F(FileSystemTest, SuccessfulOperationsChangeTheTree) {
  folder_.Write(u"a", "aaaa");
  folder_.Write(u"b", "b");
  folder_.Folder(u"empty");

  EXPECT_EQ(MovePath(folder_.Path(u"a"), folder_.Path(u"b"), true), ERROR_SUCCESS);
  EXPECT_FALSE(folder_.Exists(u"a"));
  // Four bytes are those of "aaaa", so b was replaced by a; its own content was one byte long.
  EXPECT_EQ(fs::file_size(folder_.Native(u"b")), 4u);

  EXPECT_EQ(MovePath(folder_.Path(u"b"), folder_.Path(u"empty/c"), false), ERROR_SUCCESS);
  EXPECT_TRUE(folder_.Exists(u"empty/c"));

  // The order matters: RemoveFolder refuses a folder with entries, so c has to go before the
  // folder that holds it.
  EXPECT_EQ(DeleteFile(folder_.Path(u"empty/c")), ERROR_SUCCESS);
  EXPECT_EQ(RemoveFolder(folder_.Path(u"empty")), ERROR_SUCCESS);
  EXPECT_FALSE(folder_.Exists(u"empty"));

  // The doubled slash and the trailing one must not count as empty names; the call makes three
  // nested folders, the last two being x and y.
  EXPECT_EQ(CreateFolders(folder_.Path(u"\u4E2D\u6587/x//y/")), ERROR_SUCCESS);
  // The name is spelled as raw UTF-8, E4 B8 AD for U+4E2D and E6 96 87 for U+6587, so this check
  // does not depend on the conversion used by the folder's helpers.
  EXPECT_TRUE(fs::is_directory(folder_.root() / "\xE4\xB8\xAD\xE6\x96\x87/x/y"));
  EXPECT_TRUE(IsDirectory(folder_.Path(u"\u4E2D\u6587/x")));
  EXPECT_FALSE(IsDirectory(folder_.Path(u"missing")));
}

// Removing a link to a folder as a folder must remove the link only: a tree
// walk that descended into it would delete files outside the tree.
TEST_F(FileSystemTest, RemovingALinkedFolderKeepsWhatItPointsTo) {
  folder_.Write(u"target/keep");
  fs::create_directory_symlink(folder_.Native(u"target"), folder_.Native(u"link"));
  EXPECT_EQ(RemoveFolder(folder_.Path(u"link")), ERROR_SUCCESS);
  EXPECT_FALSE(folder_.Exists(u"link"));
  EXPECT_TRUE(folder_.Exists(u"target/keep"));
}

// 5 GiB is 5368709120 bytes, more than 32 bits can hold. A size cut to its low 32 bits would come
// back as 1073741824, which is 1 GiB.
TEST_F(FileSystemTest, SizesAreSixtyFourBit) {
  const ULONGLONG five_gib = 5ull << 30;
  folder_.Write(u"big", "");
  fs::resize_file(folder_.Native(u"big"), five_gib);  // sparse
  ULONGLONG size = 0;
  ASSERT_EQ(ReadFileSize(folder_.Path(u"big"), size), ERROR_SUCCESS);
  EXPECT_EQ(size, five_gib);
}

// One row of the attribute table. The expected bits are compared for equality, so a surplus bit
// fails the row just as a missing one does.
struct AttributeCase {
  const char* label;
  std::u16string name;
  DWORD expected;
};

TEST_F(FileSystemTest, AttributesDescribeTheEntry) {
  folder_.Write(u"plain");
  folder_.Write(u".hidden");
  folder_.Write(u"readonly");
  // Leaves mode 0440, with no write bit for owner, group or others.
  fs::permissions(folder_.Native(u"readonly"), fs::perms::owner_read | fs::perms::group_read);
  folder_.Folder(u"folder");
  fs::create_symlink(folder_.Native(u"plain"), folder_.Native(u"file-link"));
  fs::create_directory_symlink(folder_.Native(u"folder"), folder_.Native(u"folder-link"));
  // The target is not created anywhere in this test, so the link can be described only by looking
  // at the link itself.
  fs::create_symlink(folder_.Native(u"missing"), folder_.Native(u"dangling"));
  // kNormal is expected only where no other attribute applies. A link is reported as a link, not
  // as its target, yet a link to a folder carries the directory bit too, so the kind of the target
  // still counts. A dangling link is a success with the reparse bit alone, not a missing file.
  const AttributeCase cases[] = {
      {"plain file", u"plain", FileAttribute::kNormal},
      {"dot name", u".hidden", FileAttribute::kHidden},
      {"no write bit", u"readonly", FileAttribute::kReadOnly},
      {"folder", u"folder", FileAttribute::kDirectory},
      {"folder with a trailing slash", u"folder/", FileAttribute::kDirectory},
      {"link to a file", u"file-link", FileAttribute::kReparsePoint},
      {"link to a folder", u"folder-link", FileAttribute::kReparsePoint | FileAttribute::kDirectory},
      {"dangling link", u"dangling", FileAttribute::kReparsePoint},
  };
  for (const auto& c : cases) {
    DWORD attributes = 0;
    ASSERT_EQ(ReadAttributes(folder_.Path(c.name), attributes), ERROR_SUCCESS) << c.label;
    EXPECT_EQ(attributes, c.expected) << c.label;
  }
  // Existence is that of the entry itself: the link is there although what it points to is not.
  EXPECT_TRUE(PathExists(folder_.Path(u"dangling")));
  EXPECT_FALSE(PathExists(folder_.Path(u"missing")));
}

// Fails chosen calls with a chosen errno, passing the rest to the system.
class FailingFileCalls final : public FileCalls {
 public:
  // Zero passes calls on to the system. Any other value is handed back as the result of the three
  // calls below, which report an error by returning the errno value, and the disk is left alone.
  int failure = 0;
  int Unlink(const std::string& path) override { return failure ? failure : System().Unlink(path); }
  int RemoveDirectory(const std::string& path) override { return failure ? failure : System().RemoveDirectory(path); }
  int Rename(const std::string& from, const std::string& to, bool replace) override {
    return failure ? failure : System().Rename(from, to, replace);
  }
};

// Pairs an errno value with the one Windows number that delete, folder removal and move must all
// answer for it.
struct FailureCase {
  const char* label;
  int failure;
  DWORD expected;
};

// Failures a test run as root cannot provoke for real (a full disk, a denied
// delete) still reach callers with their Windows numbers.
TEST_F(FileSystemTest, InstalledCallsProvokeFailures) {
  folder_.Write(u"a");
  folder_.Folder(u"d");
  FailingFileCalls calls;
  // Install receives a pointer to a local object, so it must be replaced before this test returns.
  // The folder helpers go through std::filesystem and are not affected.
  FileCalls::Install(&calls);
  // Several errno values fold into one number: a caller cannot tell an exhausted quota from a full
  // disk, nor EPERM from EACCES.
  const FailureCase cases[] = {
      {"disk full", ENOSPC, ERROR_DISK_FULL},       {"quota", EDQUOT, ERROR_DISK_FULL},
      {"permission", EACCES, ERROR_ACCESS_DENIED}, {"not permitted", EPERM, ERROR_ACCESS_DENIED},
      {"read-only volume", EROFS, ERROR_WRITE_PROTECT}, {"busy", EBUSY, ERROR_BUSY},
      {"other device", EXDEV, ERROR_NOT_SAME_DEVICE}, {"input/output", EIO, ERROR_IO_DEVICE},
  };
  // The failing calls do not reach the disk, so a and d survive every row and can be used again by
  // the next.
  for (const auto& c : cases) {
    calls.failure = c.failure;
    EXPECT_EQ(DeleteFile(folder_.Path(u"a")), c.expected) << c.label;
    EXPECT_EQ(RemoveFolder(folder_.Path(u"d")), c.expected) << c.label;
    EXPECT_EQ(MovePath(folder_.Path(u"a"), folder_.Path(u"b"), true), c.expected) << c.label;
  }
  // The same object now lets the call through, and the success shows that a was still in place
  // after all the failures.
  calls.failure = 0;
  EXPECT_EQ(DeleteFile(folder_.Path(u"a")), ERROR_SUCCESS);
  // Null brings the system's calls back. The checks above are EXPECT and not ASSERT, so a failed
  // one does not return early and leave a pointer to a dead object installed.
  FileCalls::Install(nullptr);
  EXPECT_EQ(&FileCalls::Current(), &FileCalls::System());
}

}  // namespace
}  // namespace tessary::platform
