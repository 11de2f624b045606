/*
 * Tests the key and value store kept in the Configuration table, running real statements on a test
 * database. SetValue only returns the statement to run, or null when nothing changes; the caller
 * executes it, and GetValue answers from what the object holds. Reopening rebuilds everything over
 * the same file, which shows what truly reached the table.
 */
#include <gtest/gtest.h>

#include "foundation/storage/ConfigurationMgr.h"
#include "foundation/storage/StorageStatementTable.h"
#include "foundation/storage/TessaryStorageStatementMgr.h"
#include "tests/foundation/storage/StorageTestDb.h"

namespace {

using QzGlobal::CConfigurationMgr;
using QzGlobal::CStorageStatementParameter;
using tessary::test::StorageTestDb;

class ConfigurationMgrTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(); }
  // The statement manager needs the open file and the configuration needs the manager, so they are
  // built in that order. Load must succeed even while the table is still empty.
  void Open() {
    statements_ = std::make_unique<QzTessary::CTessaryStorageStatementMgr>();
    statements_->Open(file_.Handle(), FALSE, QzTessary::kStorageStatements, QzTessary::kStorageConstants);
    config_ = std::make_unique<CConfigurationMgr>();
    ASSERT_TRUE(config_->Initialize(statements_.get(), 203, 204, 205));
    ASSERT_TRUE(config_->Load());
  }
  void Reopen() {
    // Taken down in reverse order of use: the configuration points at the manager, and the manager
    // works on the handle that Reopen replaces.
    config_.reset();
    statements_.reset();
    file_.Reopen();
    Open();
  }

  StorageTestDb file_;
  std::unique_ptr<QzTessary::CTessaryStorageStatementMgr> statements_;
  std::unique_ptr<CConfigurationMgr> config_;
};

TEST_F(ConfigurationMgrTest, SetValueChoosesInsertUpdateOrNothing) {
  auto insert = config_->SetValue(u"MaxTaskId", 5, u"");
  ASSERT_NE(insert, nullptr);
  // 204 is the insert and 205 the update. They bind differently: the insert takes key, number,
  // text, while the update takes number, text and then the key, which is why the key is read from
  // index 2 further down.
  EXPECT_EQ(insert->GetStatementId(), 204);
  EXPECT_EQ(std::u16string(insert->Values().GetString(0)), u"MaxTaskId");
  EXPECT_EQ(insert->Values().GetInt64(1), 5);
  EXPECT_EQ(std::u16string(insert->Values().GetString(2)), u"");
  ASSERT_TRUE(statements_->Execute(insert.get()));

  // The same number and text are already held, so there is nothing to write.
  EXPECT_EQ(config_->SetValue(u"MaxTaskId", 5, u""), nullptr);
  auto update = config_->SetValue(u"MaxTaskId", 6, u"");
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->GetStatementId(), 205);
  EXPECT_EQ(update->Values().GetInt64(0), 6);
  EXPECT_EQ(std::u16string(update->Values().GetString(2)), u"MaxTaskId");
  ASSERT_TRUE(statements_->Execute(update.get()));
  EXPECT_EQ(update->GetChangedRows(), 1u);

  int64_t value = -1;
  EXPECT_FALSE(config_->GetValue(u"MaxCategoryId", &value));
  // A missing key leaves the caller's variable untouched.
  EXPECT_EQ(value, -1);
  // SetUp has already loaded once, and a second Load is refused.
  EXPECT_FALSE(config_->Load());
}

TEST_F(ConfigurationMgrTest, CountersSurviveAReopen) {
  for (const auto& [key, value] : {std::pair{u"MaxTaskId", 41}, {u"MaxCategoryId", 7}, {u"MaxCategoryViewId", 9}}) {
    auto write = config_->SetValue(key, value, u"");
    ASSERT_TRUE(statements_->Execute(write.get()));
  }
  auto later = config_->SetValue(u"MaxTaskId", 42, u"");
  ASSERT_TRUE(statements_->Execute(later.get()));
  // A row written by plain SQL has no trailing U+0000 in its key and NULL as its number; it must
  // still be found by name and read as 0.
  file_.Exec("INSERT INTO Configuration VALUES('Other', NULL, NULL)");
  Reopen();
  int64_t value = 0;
  ASSERT_TRUE(config_->GetValue(u"MaxTaskId", &value));
  EXPECT_EQ(value, 42);
  ASSERT_TRUE(config_->GetValue(u"MaxCategoryViewId", &value));
  EXPECT_EQ(value, 9);
  ASSERT_TRUE(config_->GetValue(u"Other", &value));
  EXPECT_EQ(value, 0);
  // Keys are stored with their trailing U+0000, as every bound text.
  EXPECT_EQ(file_.QueryInt("SELECT length(CAST(KeyName AS BLOB)) FROM Configuration WHERE KeyName LIKE 'MaxTaskId%'"),
            20);
}

// The insert of a new counter is lost with its command (rolled back); the
// next change must still reach the table instead of updating no row.
TEST_F(ConfigurationMgrTest, LostInsertIsMadeGoodByTheNextChange) {
  auto lost = config_->SetValue(u"MaxTaskId", 5, u"");
  ASSERT_NE(lost, nullptr);  // never run
  auto next = config_->SetValue(u"MaxTaskId", 6, u"");
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(statements_->Execute(next.get()));
  // One changed row shows that the statement created the missing row; a plain update would have
  // matched none and changed 0.
  EXPECT_EQ(next->GetChangedRows(), 1u);
  Reopen();
  int64_t value = 0;
  ASSERT_TRUE(config_->GetValue(u"MaxTaskId", &value));
  EXPECT_EQ(value, 6);
}

TEST(ConfigurationMgrStateTest, LoadNeedsInitialize) {
  CConfigurationMgr config;
  EXPECT_FALSE(config.Load());
  EXPECT_FALSE(config.Initialize(nullptr, 203, 204, 205));
}

}  // namespace
