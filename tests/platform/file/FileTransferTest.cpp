/*
 * Exercises copying and moving a file with progress reports: what lands on the disk, which Windows
 * number comes back and what remains after a cancel or a failure. The fixture's callback logs into
 * steps_, which lets a test tell a copy, which reports progress, from a plain rename, which
 * reports none. ScriptedFileCalls swaps single system calls for hooks while it is alive, so a full
 * disk or a move between file systems can be played out in one temporary folder.
 */
#include "platform/file/FileTransfer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <vector>

#include "platform/file/Win32Error.h"
#include "tests/platform/file/FileTestFolder.h"
#include "tests/platform/file/ScriptedFileCalls.h"

namespace tessary::platform {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so absence has to be checked with Exists
// and not with this.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bigger than one piece of the copy, so progress is told more than once.
const std::string kLarge(3 * 1024 * 1024 + 17, 'q');

class FileTransferTest : public testing::Test {
 protected:
  FileTestFolder folder_{"transfer"};
  std::vector<ULONGLONG> steps_;
  // The check on the total suits only a source that holds kLarge; with a smaller file, a single
  // report fails the test. The callback captures this and must not outlive the fixture. Returning
  // true lets the transfer go on.
  TransferProgress Recorder() {
    return [this](ULONGLONG done, ULONGLONG total) {
      EXPECT_EQ(total, kLarge.size());
      steps_.push_back(done);
      return true;
    };
  }
};

TEST_F(FileTransferTest, CopyWritesTheWholeFileWithItsModeAndRisingProgress) {
  folder_.Write(u"src", kLarge);
  // A newly created file would normally be writable by its owner, so finding 0440 on the target
  // shows that the mode was carried over.
  fs::permissions(folder_.Native(u"src"), fs::perms::owner_read | fs::perms::group_read);
  ASSERT_EQ(CopyFileWithProgress(folder_.Path(u"src"), folder_.Path(u"dst"), Recorder()), ERROR_SUCCESS);
  EXPECT_EQ(Read(folder_.Native(u"dst")), kLarge);
  EXPECT_EQ(fs::status(folder_.Native(u"dst")).permissions(), fs::perms::owner_read | fs::perms::group_read);
  // kLarge is 3 * 1048576 + 17 = 3145745 bytes. The last report must reach that exact number,
  // including the odd 17 bytes at the end.
  ASSERT_GE(steps_.size(), 2u);
  EXPECT_TRUE(std::is_sorted(steps_.begin(), steps_.end()));
  EXPECT_EQ(steps_.back(), kLarge.size());
}

// A copy must never replace what is at the target, nor write through a link
// placed there, and must leave the existing entry as it was.
TEST_F(FileTransferTest, CopyNeverTouchesAnExistingTarget) {
  folder_.Write(u"src", "new");
  folder_.Write(u"kept", "old");
  folder_.Write(u"elsewhere", "linked");
  fs::create_symlink(folder_.Native(u"elsewhere"), folder_.Native(u"link"));
  EXPECT_EQ(CopyFileWithProgress(folder_.Path(u"src"), folder_.Path(u"kept"), nullptr), ERROR_FILE_EXISTS);
  EXPECT_EQ(CopyFileWithProgress(folder_.Path(u"src"), folder_.Path(u"link"), nullptr), ERROR_FILE_EXISTS);
  EXPECT_EQ(Read(folder_.Native(u"kept")), "old");
  EXPECT_EQ(Read(folder_.Native(u"elsewhere")), "linked");
}

struct SourceCase {
  const char* label;
  const char16_t* source;
  DWORD expected;
};

// Sources that cannot be read fail with their own number and leave no
// target; a pipe must not hold the thread waiting for a writer.
TEST_F(FileTransferTest, UnreadableSourcesFailWithoutATarget) {
  folder_.Folder(u"folder");
  ASSERT_EQ(mkfifo(folder_.Native(u"pipe").c_str(), 0600), 0);
  const SourceCase cases[] = {
      {"missing file", u"missing", ERROR_FILE_NOT_FOUND},
      {"missing folder", u"nowhere/file", ERROR_PATH_NOT_FOUND},
      {"a folder", u"folder", ERROR_ACCESS_DENIED},
      {"a pipe", u"pipe", ERROR_ACCESS_DENIED},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(CopyFileWithProgress(folder_.Path(c.source), folder_.Path(u"dst"), nullptr), c.expected);
    EXPECT_FALSE(folder_.Exists(u"dst"));
  }
}

TEST_F(FileTransferTest, CancelAndWriteFailureTakeThePartialCopyBack) {
  folder_.Write(u"src", kLarge);
  int pieces = 0;
  // The callback answers true at the first report, when pieces becomes 1, and false at the second.
  // That pieces stays at 2 shows that no report follows a refusal.
  EXPECT_EQ(CopyFileWithProgress(folder_.Path(u"src"), folder_.Path(u"cancelled"),
                                 [&](ULONGLONG, ULONGLONG) { return ++pieces < 2; }),
            ERROR_REQUEST_ABORTED);
  EXPECT_EQ(pieces, 2);
  EXPECT_FALSE(folder_.Exists(u"cancelled"));

  // Made only after the cancelled copy, which thus ran on the real calls; from here to the end of
  // the test every write through the layer fails.
  ScriptedFileCalls calls;
  calls.writeAll = [](int, const void*, size_t) { return ENOSPC; };
  EXPECT_EQ(CopyFileWithProgress(folder_.Path(u"src"), folder_.Path(u"full"), nullptr), ERROR_DISK_FULL);
  EXPECT_FALSE(folder_.Exists(u"full"));
  EXPECT_EQ(Read(folder_.Native(u"src")), kLarge);
}

TEST_F(FileTransferTest, MoveOnOneFileSystemRenamesAndKeepsAnExistingTarget) {
  folder_.Write(u"src", "moved");
  folder_.Write(u"other", "other");
  folder_.Write(u"kept", "old");
  ASSERT_EQ(MoveFileWithProgress(folder_.Path(u"src"), folder_.Path(u"dst"), Recorder()), ERROR_SUCCESS);
  // A report would have been logged here, so an empty list means that the file was renamed and not
  // copied.
  EXPECT_TRUE(steps_.empty());
  EXPECT_FALSE(folder_.Exists(u"src"));
  EXPECT_EQ(Read(folder_.Native(u"dst")), "moved");
  // A move answers ERROR_ALREADY_EXISTS for an occupied target where a copy answers
  // ERROR_FILE_EXISTS, so the two must not be merged.
  EXPECT_EQ(MoveFileWithProgress(folder_.Path(u"other"), folder_.Path(u"kept"), nullptr), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Read(folder_.Native(u"kept")), "old");
  EXPECT_EQ(Read(folder_.Native(u"other")), "other");
}

// Across file systems the source goes only after its copy is on the disk,
// and a source that cannot go takes the copy back with it.
TEST_F(FileTransferTest, MoveAcrossFileSystemsCopiesFlushesThenRemoves) {
  folder_.Write(u"src", kLarge);
  folder_.Write(u"stuck", "stuck");
  folder_.Folder(u"folder/inner");
  std::vector<std::string> order;
  ScriptedFileCalls calls;
  // EXDEV is the error of a rename between two file systems, so the moves below cannot finish by
  // renaming.
  calls.rename = [](const std::string&, const std::string&, bool) { return EXDEV; };
  calls.flush = [&](int fd) {
    order.push_back("flush");
    return FileCalls::System().Flush(fd);
  };
  calls.unlink = [&](const std::string& path) {
    order.push_back("unlink " + fs::path(path).filename().string());
    // Plays a source that can be read but not deleted. Other names, such as the copy that has to
    // be taken back, still reach the real unlink.
    if (fs::path(path).filename() == "stuck") return EACCES;
    return FileCalls::System().Unlink(path);
  };

  ASSERT_EQ(MoveFileWithProgress(folder_.Path(u"src"), folder_.Path(u"dst"), Recorder()), ERROR_SUCCESS);
  EXPECT_EQ(Read(folder_.Native(u"dst")), kLarge);
  EXPECT_FALSE(folder_.Exists(u"src"));
  EXPECT_EQ(steps_.back(), kLarge.size());
  // Compared before the next move adds entries of its own. A second flush, or an unlink of some
  // other name, fails this as well as the wrong order would.
  EXPECT_EQ(order, (std::vector<std::string>{"flush", "unlink src"}));

  EXPECT_EQ(MoveFileWithProgress(folder_.Path(u"stuck"), folder_.Path(u"copy"), nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read(folder_.Native(u"stuck")), "stuck");
  EXPECT_FALSE(folder_.Exists(u"copy"));

  // Folders get no fallback to copying: the EXDEV comes through as ERROR_NOT_SAME_DEVICE and the
  // tree stays where it was.
  EXPECT_EQ(MoveFileWithProgress(folder_.Path(u"folder"), folder_.Path(u"folder2"), nullptr), ERROR_NOT_SAME_DEVICE);
  EXPECT_TRUE(folder_.Exists(u"folder/inner"));
  folder_.Write(u"again", "again");
  // The hooked rename reports EXDEV and says nothing of dst, left by the first move, so the
  // occupied target has to be noticed on the copying path and still answered with the number of a
  // move.
  EXPECT_EQ(MoveFileWithProgress(folder_.Path(u"again"), folder_.Path(u"dst"), nullptr), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Read(folder_.Native(u"dst")), kLarge);
  EXPECT_EQ(Read(folder_.Native(u"again")), "again");
}

}  // namespace
}  // namespace tessary::platform
