// File utilities on real files in the test's own folder.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/util/FileCid.h"
#include "foundation/util/FileUtil.h"
#include "foundation/util/HexText.h"
#include "foundation/util/TaskTempFiles.h"
#include "foundation/util/TextConversion.h"
#include "platform/file/FileCalls.h"
#include "tests/support/TestEnvironment.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Runs the file helpers against real files in a fresh temporary folder for each test and checks
// both the answer and what is left on disk. Content digests are compared with those of an outside
// tool, so an error in the code under test cannot hide in the expected value. Paths are built as
// std::filesystem paths and widened just before each call. Where deletion has to fail, a
// RefusingCalls object is installed as the process-wide file layer and taken out again before the
// results are checked.
std::u16string Wide(const fs::path& path) { return Utf8ToWideString(path.string()); }

// The stream is a temporary that closes at the end of its statement, so the bytes are on disk
// before the caller goes on. An existing file is replaced.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The i / 251 term keeps the bytes from simply repeating every 256: byte 0 is 0, but byte 256 is
// (1792 + 1) & 0xFF = 1. A block read from the wrong offset therefore gives a different digest.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// The SHA-1 of a file as the system's own tool computes it.
std::u16string IndependentSha1(const fs::path& path) {
  const std::string command = "sha1sum '" + path.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  // One byte more than the 40 hex digits read, and zeroed, so the text ends where the digits do.
  // They are made upper case below to match BytesToHexString.
  char digest[41] = {};
  EXPECT_EQ(std::fread(digest, 1, 40, pipe), 40u);
  pclose(pipe);
  std::u16string text;
  for (char c : std::string(digest)) text.push_back(static_cast<char16_t>(std::toupper(c)));
  return text;
}

std::u16string Cid(const fs::path& path) {
  uint8_t cid[20];
  // The length goes in as the buffer's capacity and comes back as the number of bytes written.
  size_t length = sizeof(cid);
  EXPECT_EQ(CalculateFileCid(Wide(path), cid, &length), 0);
  EXPECT_EQ(length, 20u);
  return BytesToHexString(cid, sizeof(cid));
}

TEST(FileCidTest, WholeFileBelowTheLimitAndThreeBlocksFromIt) {
  const fs::path dir = test::MakeTempDir("cid");
  // Below the limit the whole file counts.
  WriteFile(dir / "small", Pattern(61439));
  EXPECT_EQ(Cid(dir / "small"), IndependentSha1(dir / "small"));

  // From the limit on: blocks at 0, size / 3 and size - 20480.
  for (size_t size : {size_t{61440}, size_t{100001}}) {
    SCOPED_TRACE(size);
    const std::string bytes = Pattern(size);
    WriteFile(dir / "large", bytes);
    WriteFile(dir / "blocks", bytes.substr(0, 20480) + bytes.substr(size / 3, 20480) +
                                  bytes.substr(size - 20480, 20480));
    EXPECT_EQ(Cid(dir / "large"), IndependentSha1(dir / "blocks"));
  }
}

TEST(FileCidTest, SparseFileBeyondFourGigabytesUsesWideOffsets) {
  const fs::path dir = test::MakeTempDir("sparse");
  // The size is 5368721465, so the last block starts at 5368700985, which does not fit in 32 bits.
  // Cut to 32 bits, that offset would land in the hole between the blocks and read zeros.
  const uint64_t size = (uint64_t{5} << 30) + 12345;
  // Head and middle share their first 20479 bytes, and "M" tells them apart. "M" ends the middle
  // block and "T" starts the last one, so a read that is off by one byte there changes the digest.
  const std::string head = Pattern(20480), middle = Pattern(20479) + "M", tail = "T" + Pattern(20479);
  {
    // Seeking past the end leaves holes, so on a file system with sparse files only the three
    // blocks take up space. The scope closes the file before its size is checked.
    std::ofstream file(dir / "big", std::ios::binary);
    file << head;
    file.seekp(static_cast<std::streamoff>(size / 3));
    file << middle;
    file.seekp(static_cast<std::streamoff>(size - 20480));
    file << tail;
  }
  ASSERT_EQ(fs::file_size(dir / "big"), size);
  WriteFile(dir / "blocks", head + middle + tail);
  EXPECT_EQ(Cid(dir / "big"), IndependentSha1(dir / "blocks"));
}

TEST(FileCidTest, Failures) {
  const fs::path dir = test::MakeTempDir("cidfail");
  WriteFile(dir / "empty", "");
  WriteFile(dir / "one", "x");
  uint8_t cid[20];
  size_t length = 20;
  // The codes tell the causes apart: -3 for an empty file, -2 for one that cannot be found, and -1
  // for bad arguments, which include a buffer length below the 20 bytes of a digest.
  EXPECT_EQ(CalculateFileCid(Wide(dir / "empty"), cid, &length), -3);
  EXPECT_EQ(CalculateFileCid(Wide(dir / "missing"), cid, &length), -2);
  EXPECT_EQ(CalculateFileCid(u"", cid, &length), -1);
  EXPECT_EQ(CalculateFileCid(Wide(dir / "one"), nullptr, &length), -1);
  length = 19;
  EXPECT_EQ(CalculateFileCid(Wide(dir / "one"), cid, &length), -1);
}

TEST(FileUtilTest, QueriesAndFolders) {
  const fs::path dir = test::MakeTempDir("queries");
  WriteFile(dir / "f", "12345");
  EXPECT_TRUE(FileExists(Wide(dir / "f")));
  EXPECT_FALSE(FileExists(Wide(dir)));
  EXPECT_FALSE(FileExists(u""));
  EXPECT_TRUE(DirectoryExists(Wide(dir)));
  EXPECT_FALSE(DirectoryExists(Wide(dir / "f")));
  EXPECT_EQ(GetFileSize64(Wide(dir / "f")), 5u);
  // All bits set marks a failure, since 0 is a valid file size. A folder counts as a failure too.
  EXPECT_EQ(GetFileSize64(Wide(dir)), ~uint64_t{0});
  EXPECT_EQ(GetFileSize64(Wide(dir / "missing")), ~uint64_t{0});
  EXPECT_TRUE(CreateDirectoryRecursive(Wide(dir / "a" / "b" / "c")));
  // A folder that already exists is a success, but a file in the middle of the path, as in the
  // next call, is not.
  EXPECT_TRUE(CreateDirectoryRecursive(Wide(dir / "a")));
  EXPECT_FALSE(CreateDirectoryRecursive(Wide(dir / "f" / "x")));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));

  struct Case {
    std::u16string path, expected;
  };
  // Trailing separators of both kinds are stripped and one '/' is added, so "/dir//" gives
  // "/dir/", while separators further in stay as they are. A path made of nothing but separators
  // gives an empty text.
  for (const Case& c : {Case{u"/dir", u"/dir/"}, Case{u"/dir//", u"/dir/"},
                        Case{u"C:\\dir\\", u"C:\\dir/"}, Case{u"/", u""}, Case{u"\\/", u""},
                        Case{u"", u""}}) {
    EXPECT_EQ(EnsureTrailingBackslash(c.path), c.expected);
  }
}

TEST(FileUtilTest, SanitizeFileNameTable) {
  struct Case {
    std::u16string name, expected;
  };
  // Each forbidden character or control code becomes one '_', so nine in a row give nine. A name
  // made only of dots shrinks to a single '_', but a final dot after other text stays.
  const Case cases[] = {
      {u"a:b?c", u"a_b_c"},  {u"\\/:*?\"<>|", u"_________"}, {u"\x01x\x1f", u"_x_"},
      {u"..", u"_"},         {u"...", u"_"},                 {u"a.", u"a."},
      {u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string name = c.name;
    SanitizeFileName(name);
    EXPECT_EQ(name, c.expected);
  }
}

// Guards what a task's destruction does to its files in each mode: a mode
// that should delete and does not leaves the user's disk full of them.
TEST(FileUtilTest, RemoveTaskFileModes) {
  const fs::path dir = test::MakeTempDir("modes");
  struct {
    const char* label;
    uint32_t mode;
    BOOL answer;
    bool kept;
  } const rows[] = {
      {"0 keeps the file and says so", 0, TRUE, true},
      {"1 deletes", 1, TRUE, false},
      {"2 only reports", 2, FALSE, true},
      {"3 deletes", 3, TRUE, false},
      {"another mode deletes nothing", 7, FALSE, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Written anew for each row, because modes 1 and 3 delete it. The answer alone is not enough:
    // mode 0 answers TRUE although the file stays.
    WriteFile(dir / "f", "x");
    EXPECT_EQ(RemoveTaskFile(Wide(dir / "f"), row.mode), row.answer);
    EXPECT_EQ(fs::exists(dir / "f"), row.kept);
  }
  fs::remove(dir / "f");
  EXPECT_TRUE(RemoveTaskFile(Wide(dir / "f"), 2)) << "a file already gone";
}

// Fails deletion of one chosen file, as a locked or protected file would.
class RefusingCalls : public platform::FileCalls {
 public:
  explicit RefusingCalls(std::string refused) : refused_(std::move(refused)) {}
  int Unlink(const std::string& path) override {
    // The error number is the return value itself. The path is compared as plain text, so the
    // refused path must be spelled just as the code under test passes it.
    return path == refused_ ? EACCES : System().Unlink(path);
  }
  int RemoveDirectory(const std::string& path) override { return System().RemoveDirectory(path); }
  int Rename(const std::string& from, const std::string& to, bool replace) override {
    return System().Rename(from, to, replace);
  }

 private:
  std::string refused_;
};

TEST(TaskTempFilesTest, NamesAndDeletion) {
  const fs::path dir = test::MakeTempDir("temp");
  const std::u16string base = Wide(dir / "movie.avi");
  std::u16string data, configuration;
  MakeP2spTempFileNames(base, data, configuration);
  EXPECT_EQ(data, base + u".qznq");
  EXPECT_EQ(configuration, base + u".qznq.cfg");
  MakeEmuleTempFileNames(base, data, configuration);
  EXPECT_EQ(data, base + u".emule.qznq");
  EXPECT_EQ(configuration, base + u".qzemule.cfg");

  EXPECT_EQ(DeleteP2spTempFiles(base), E_FAIL) << "neither file there";
  WriteFile(dir / "movie.avi.qznq", "d");
  // Existence needs both files, whereas deletion below succeeds when at least one was there to
  // delete.
  EXPECT_FALSE(P2spTempFilesExist(base));
  WriteFile(dir / "movie.avi.qznq.cfg", "c");
  EXPECT_TRUE(P2spTempFilesExist(base));
  EXPECT_EQ(DeleteP2spTempFiles(base), S_OK);
  EXPECT_FALSE(fs::exists(dir / "movie.avi.qznq"));
  WriteFile(dir / "movie.avi.qznq", "d");
  EXPECT_EQ(DeleteP2spTempFiles(base), S_OK) << "one of them there";

  // A file that cannot be deleted is a failure, not a success.
  WriteFile(dir / "movie.avi.qznq", "d");
  WriteFile(dir / "movie.avi.qznq.cfg", "c");
  RefusingCalls refusing((dir / "movie.avi.qznq.cfg").string());
  platform::FileCalls::Install(&refusing);
  const HRESULT result = DeleteP2spTempFiles(base);
  // The double is a local object, so it is uninstalled before it goes out of scope and before the
  // file checks.
  platform::FileCalls::Install(nullptr);
  EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(fs::exists(dir / "movie.avi.qznq.cfg"));

  WriteFile(dir / "movie.avi.emule.qznq", "d");
  WriteFile(dir / "movie.avi.qzemule.cfg", "c");
  EXPECT_TRUE(EmuleTempFilesExist(base));
}

TEST(FileUtilTest, RemoveEmptyDirectoryTreeKeepsEveryFolderAboveAFile) {
  const fs::path dir = test::MakeTempDir("empty");
  WriteFile(dir / "root" / "Thumbs.db", "t");
  WriteFile(dir / "root" / "a" / "THUMBS.DB", "t");
  fs::create_directories(dir / "root" / "a" / "b");
  fs::create_directories(dir / "root" / "c");
  // "Thumbs.db" in any letter case does not count as content and is deleted with the folders
  // around it.
  EXPECT_TRUE(RemoveEmptyDirectoryTree(Wide(dir / "root"), TRUE));
  EXPECT_FALSE(fs::exists(dir / "root"));

  WriteFile(dir / "root" / "x" / "y" / "keep.txt", "k");
  fs::create_directories(dir / "root" / "z");
  EXPECT_FALSE(RemoveEmptyDirectoryTree(Wide(dir / "root"), TRUE));
  EXPECT_TRUE(fs::exists(dir / "root" / "x" / "y" / "keep.txt"));
  EXPECT_FALSE(fs::exists(dir / "root" / "z")) << "an empty sibling still goes";

  fs::create_directories(dir / "self");
  // FALSE keeps the top folder itself, and the answer is still TRUE because nothing is left inside
  // it.
  EXPECT_TRUE(RemoveEmptyDirectoryTree(Wide(dir / "self"), FALSE));
  EXPECT_TRUE(fs::exists(dir / "self"));
}

// A "Thumbs.db" that cannot be deleted stays, so the tree is not empty,
// even where the folder itself was not to be removed.
TEST(FileUtilTest, RemoveEmptyDirectoryTreeReportsAThumbsFileThatStays) {
  const fs::path dir = test::MakeTempDir("thumbs");
  WriteFile(dir / "Thumbs.db", "t");
  RefusingCalls refusing((dir / "Thumbs.db").string());
  platform::FileCalls::Install(&refusing);
  const BOOL removed = RemoveEmptyDirectoryTree(Wide(dir), FALSE);
  platform::FileCalls::Install(nullptr);
  EXPECT_FALSE(removed);
  EXPECT_TRUE(fs::exists(dir / "Thumbs.db"));
}

TEST(FileUtilTest, DeleteDirectoryRecursiveNeverFollowsLinks) {
  const fs::path dir = test::MakeTempDir("tree");
  WriteFile(dir / "outside" / "precious.txt", "p");
  WriteFile(dir / "tree" / "a" / "b" / "f.txt", "f");
  WriteFile(dir / "tree" / "g.txt", "g");
  // One link to a folder and one to a file: both must go as links, with their targets outside the
  // tree untouched.
  fs::create_directory_symlink(dir / "outside", dir / "tree" / "a" / "link");
  fs::create_symlink(dir / "outside" / "precious.txt", dir / "tree" / "file-link");
  EXPECT_TRUE(DeleteDirectoryRecursive(Wide(dir / "tree")));
  EXPECT_FALSE(fs::exists(dir / "tree"));
  EXPECT_TRUE(fs::exists(dir / "outside" / "precious.txt"));
  EXPECT_FALSE(DeleteDirectoryRecursive(Wide(dir / "tree")));
  EXPECT_FALSE(DeleteDirectoryRecursive(u"/" + std::u16string(5000, u'a')));
}

}  // namespace
}  // namespace tessary
