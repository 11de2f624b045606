#include "foundation/storage/TaskDbFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/foundation/storage/FaultVfs.h"
#include "tests/support/TestEnvironment.h"

namespace {

using QzGlobal::CTaskDbFile;
using tessary::test::FaultVfs;

std::u16string Wide(const std::filesystem::path& path) {
  std::string text = path.string();
  return std::u16string(text.begin(), text.end());  // test folders are ASCII
}

int ModeOf(const std::filesystem::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

class TaskDbFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FaultVfs::SetOpenMode(FaultVfs::OpenMode::kNormal);
    CTaskDbFile::SetVfsName(nullptr);
    if (db_ != nullptr) sqlite3_close_v2(db_);
  }
  std::filesystem::path path_ = tessary::test::MakeTempDir("taskdb") / "TaskDb.dat";
  sqlite3* db_ = nullptr;
};

// A store of the user's downloads, cookies and passwords: the file and the
// journal beside it are the user's alone, and texts keep their UTF-16 bytes.
TEST_F(TaskDbFileTest, ANewFileIsPrivateAndStoresUtf16) {
  ASSERT_EQ(CTaskDbFile::Open(Wide(path_), &db_), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db_, "PRAGMA journal_mode = PERSIST; CREATE TABLE T(x)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(ModeOf(path_), 0600);
  EXPECT_EQ(ModeOf(path_.string() + "-journal"), 0600);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db_, "PRAGMA encoding", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "UTF-16le");
  sqlite3_finalize(statement);
}

// Whatever would make the first write fail fails the open instead, with
// SQLite's own code and no connection left open.
TEST_F(TaskDbFileTest, AFileThatCannotBeReadOrWrittenFailsTheOpen) {
  FaultVfs::Register();
  struct Case {
    const char* label;
    FaultVfs::OpenMode mode;
    bool notADatabase;
    int code;
  } cases[] = {
      {"not a database", FaultVfs::OpenMode::kNormal, true, SQLITE_NOTADB},
      {"read-only file", FaultVfs::OpenMode::kReadOnlyFile, false, SQLITE_READONLY},
      {"folder without room for a journal", FaultVfs::OpenMode::kNoJournal, false, SQLITE_CANTOPEN},
  };
  for (const Case& c : cases) {
    std::filesystem::path path = tessary::test::MakeTempDir(c.label) / "TaskDb.dat";
    if (c.notADatabase) std::ofstream(path) << std::string(4096, 'x');
    FaultVfs::SetOpenMode(c.mode);
    CTaskDbFile::SetVfsName(FaultVfs::kName);
    sqlite3* db = reinterpret_cast<sqlite3*>(1);
    EXPECT_EQ(CTaskDbFile::Open(Wide(path), &db), c.code) << c.label;
    EXPECT_EQ(db, nullptr) << c.label;
    FaultVfs::SetOpenMode(FaultVfs::OpenMode::kNormal);
    // The same file opens once it may be written.
    if (!c.notADatabase) {
      EXPECT_EQ(CTaskDbFile::Open(Wide(path), &db), SQLITE_OK) << c.label;
      sqlite3_close_v2(db);
    }
  }
}

}  // namespace
