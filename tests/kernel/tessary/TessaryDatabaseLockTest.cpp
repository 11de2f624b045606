// Start-up while another connection reads "TaskDb.dat" (a backup, the sqlite3
// shell): the kernel waits for the reader's lock instead of skipping tables,
// and a lock that outlasts the wait is a start-up error, never "Initialized".

#include <sqlite3.h>

#include "foundation/storage/TaskDbFile.h"
#include "tests/kernel/tessary/KernelTestSupport.h"

namespace tessary::test {
namespace {

class DatabaseLockTest : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    file_ = (folder_ / "TaskDb.dat").string();
    ASSERT_EQ(sqlite3_open(file_.c_str(), &reader_), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader_, "BEGIN; SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void TearDown() override {
    sqlite3_close_v2(reader_);
    KernelTest::TearDown();
  }
  void BeginStart() {
    ASSERT_EQ(kernel_->InitializeInitially(FolderText(folder_).c_str()), S_OK);
    ASSERT_EQ(kernel_->InitializeAsync(0, &callback_, 7), S_OK);
  }
  // Whether a writer waits for the reader: new readers are then turned away.
  bool WriterWaits() {
    sqlite3* probe = nullptr;
    sqlite3_open(file_.c_str(), &probe);
    int code = sqlite3_exec(probe, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close_v2(probe);
    return code == SQLITE_BUSY;
  }
  int64_t Tables() {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(reader_, "SELECT COUNT(*) FROM sqlite_master WHERE type='table'", -1, &statement, nullptr);
    int64_t count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return count;
  }

  std::string file_;
  sqlite3* reader_ = nullptr;
};

TEST_F(DatabaseLockTest, AReaderLetGoWhileTheSchemaWaitsLeavesEveryTableMade) {
  BeginStart();
  ASSERT_TRUE(PumpUntil([&] { return WriterWaits(); }));
  ASSERT_EQ(sqlite3_exec(reader_, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_TRUE(PumpUntil([&] { return kernel_->IsStarted() == TRUE; }));
  EXPECT_EQ(sink_.Count("Initialized"), 1u);
  EXPECT_EQ(Tables(), 11);
}

TEST_F(DatabaseLockTest, AReaderThatOutlastsTheWaitIsAStartUpError) {
  static_assert(QzGlobal::CTaskDbFile::kBusyTimeoutMs <= 10000, "the pump below must outlast the wait");
  BeginStart();
  ASSERT_TRUE(PumpUntil([&] { return sink_.Count("FatalError 0") == 1; }));
  EXPECT_EQ(sink_.Count("Initialized"), 0u);
  EXPECT_FALSE(kernel_->IsStarted());
  ASSERT_EQ(callback_.results.size(), 1u);
  EXPECT_EQ(callback_.results[0], E_FAIL);
  ASSERT_EQ(sqlite3_exec(reader_, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(Tables(), 0);  // nothing half made
}

// A table the verifier cannot make fails the start even when the
// configuration it reads first is there.
TEST_F(KernelTest, ATableThatCannotBeMadeIsAStartUpError) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ / "TaskDb.dat").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE Configuration(KeyName NVARCHAR PRIMARY KEY,ValueBigint BIGINT,ValueString NVARCHAR);"
                         "CREATE VIEW BtFile AS SELECT 1 AS Unrelated",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ASSERT_EQ(kernel_->InitializeInitially(FolderText(folder_).c_str()), S_OK);
  ASSERT_EQ(kernel_->InitializeAsync(0, &callback_, 7), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return sink_.Count("FatalError 0") == 1; }));
  EXPECT_EQ(sink_.Count("Initialized"), 0u);
  EXPECT_FALSE(kernel_->IsStarted());
}

}  // namespace
}  // namespace tessary::test
