/*
 * Checks that FileDescriptor opens for reading only a regular file, and creates only where no
 * entry exists yet. Both calls return a Win32 error code and fill the descriptor passed in.
 */
#include "platform/file/FileDescriptor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/platform/file/FileTestFolder.h"

namespace tessary::platform {
namespace {

// A planted link or FIFO must never be read through (or hang the reader),
// whatever its name promises.
TEST(FileDescriptorTest, OpensOnlyARegularFileItself) {
  FileTestFolder folder("descriptor-read");
  folder.Write(u"plain", "abc");
  std::filesystem::create_symlink(folder.Native(u"plain"), folder.Native(u"link"));
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would hang
  // the test here.
  ASSERT_EQ(mkfifo(folder.Native(u"fifo").c_str(), 0600), 0);
  folder.Folder(u"dir");

  FileDescriptor file;
  ASSERT_EQ(FileDescriptor::OpenRegularForRead(folder.Path(u"plain"), file), ERROR_SUCCESS);
  char bytes[8] = {};
  EXPECT_EQ(read(file.Get(), bytes, sizeof bytes), 3);
  EXPECT_EQ(std::string(bytes, 3), "abc");

  struct Case {
    const char16_t* name;
    DWORD error;
  } cases[] = {{u"link", ERROR_ACCESS_DENIED},
               {u"fifo", ERROR_ACCESS_DENIED},
               {u"dir", ERROR_ACCESS_DENIED},
               {u"missing", ERROR_FILE_NOT_FOUND}};
  for (const Case& c : cases) {
    // In the first round file is still open on "plain", so the check below also shows that a
    // failed open closes what was held before.
    EXPECT_EQ(FileDescriptor::OpenRegularForRead(folder.Path(c.name), file), c.error) << Utf16ToUtf8(c.name);
    EXPECT_FALSE(file.IsOpen());
  }
}

// Creating must never truncate or write through what is already there.
TEST(FileDescriptorTest, CreatesOnlyANewEntry) {
  FileTestFolder folder("descriptor-create");
  folder.Write(u"kept", "old");
  std::filesystem::create_symlink(folder.Native(u"elsewhere"), folder.Native(u"dangling"));

  FileDescriptor file;
  EXPECT_EQ(FileDescriptor::CreateNew(folder.Path(u"kept"), file), ERROR_FILE_EXISTS);
  // The link's target does not exist. An open that followed the link would create "elsewhere" and
  // report success.
  EXPECT_EQ(FileDescriptor::CreateNew(folder.Path(u"dangling"), file), ERROR_FILE_EXISTS);
  EXPECT_FALSE(folder.Exists(u"elsewhere"));

  ASSERT_EQ(FileDescriptor::CreateNew(folder.Path(u"new"), file), ERROR_SUCCESS);
  EXPECT_TRUE(file.Write("xyz", 3));
  // Closed before the file is read back, and the result is checked because closing can report an
  // error as well.
  EXPECT_EQ(file.Close(), ERROR_SUCCESS);
  std::ifstream kept(folder.Native(u"kept")), made(folder.Native(u"new"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(made), {}), "xyz");
}

}  // namespace
}  // namespace tessary::platform
