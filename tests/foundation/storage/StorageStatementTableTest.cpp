#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>

#include "foundation/storage/StorageManipulation.h"
#include "foundation/storage/StorageStatementTable.h"
#include "foundation/storage/TessaryStorageStatementMgr.h"
#include "tests/foundation/storage/StorageTestDb.h"

namespace {

using QzGlobal::CStorageStatementParameter;
using tessary::test::StorageTestDb;

// Entries that cannot prepare against the schema, with the reason.
const std::map<int32_t, const char*> kNotPreparing = {};

// Every entry is transcribed so that it compiles against a freshly created
// database and yields the number of columns its row reader expects.
TEST(StorageStatementTableTest, EveryStatementPreparesWithItsColumnCount) {
  StorageTestDb file;
  QzTessary::CTessaryStorageStatementMgr mgr;
  mgr.Open(file.Handle(), FALSE, QzTessary::kStorageStatements, QzTessary::kStorageConstants);
  mgr.VerifyTablesOnce();
  ASSERT_FALSE(mgr.HasVerificationFailed());

  int count = 0;
  for (const QzGlobal::StorageStatementDef* row = QzTessary::kStorageStatements; row->id >= 0; ++row, ++count) {
    ASSERT_EQ(row->id, count) << "ids run from 0 without gaps";
    QzGlobal::CStorageManipulation expander(&mgr, row);
    std::vector<QzGlobal::CStorageStatement::SplicePoint> points;
    std::u16string skeleton = expander.ExpandTemplate(row->templateText, &points);
    // "1" serves as an id list, a column list and a condition alike.
    std::u16string sql;
    size_t copied = 0;
    for (const auto& point : points) {
      sql += skeleton.substr(copied, point.offset - copied) + u"1";
      copied = point.offset;
    }
    sql += skeleton.substr(copied);

    bool prepared = true;
    int columns = -2;
    const void* next = sql.c_str();
    do {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare16_v2(file.Handle(), next, -1, &statement, &next) != SQLITE_OK || statement == nullptr) {
        prepared = false;
        break;
      }
      if (columns == -2) columns = sqlite3_column_count(statement);
      sqlite3_finalize(statement);
    } while (*static_cast<const char16_t*>(next) != u'\0' && *static_cast<const char16_t*>(next) != u';');

    auto expectedFailure = kNotPreparing.find(row->id);
    if (expectedFailure != kNotPreparing.end()) {
      EXPECT_FALSE(prepared) << "statement " << row->id << " unexpectedly prepares: " << expectedFailure->second;
      continue;
    }
    ASSERT_TRUE(prepared) << "statement " << row->id << ": " << sqlite3_errmsg(file.Handle());
    int expected = row->resultColumns < 0 ? columns : row->resultColumns;
    EXPECT_EQ(columns, expected) << "statement " << row->id;
  }
  EXPECT_EQ(count, QzTessary::kStorageStatementCount);
}

// Statement 74 stores both values of the resource query: the cid on the
// TaskBase row and the size on the P2spTask row.
TEST(StorageStatementTableTest, ResourceQueryUpdateStoresBothValues) {
  StorageTestDb file;
  QzTessary::CTessaryStorageStatementMgr mgr;
  mgr.Open(file.Handle(), FALSE, QzTessary::kStorageStatements, QzTessary::kStorageConstants);
  mgr.VerifyTablesOnce();
  file.Exec("INSERT INTO TaskBase(TaskId) VALUES(5); INSERT INTO P2spTask(TaskId) VALUES(5)");
  CStorageStatementParameter update(74);
  const uint8_t cid[] = {0xAB, 0xCD};
  update.Values().SetBlobPtr(0, cid, sizeof cid);
  update.Values().SetInt64(1, 12345);
  update.Values().SetInt64(2, 5);
  ASSERT_TRUE(mgr.Execute(&update));
  EXPECT_EQ(file.QueryText("SELECT hex(ResourceQueryCid) FROM TaskBase WHERE TaskId=5"), "ABCD");
  EXPECT_EQ(file.QueryInt("SELECT ResourceQuerySize FROM P2spTask WHERE TaskId=5"), 12345);
}

// The task filter {R}: ?1 takes every task, ?2 the foreground ones
// (RemovingToRecycleTime not -1), ?3 the background ones (-1); finds on a URL
// match texts written through bound values and ignore ASCII case.
TEST(StorageStatementTableTest, FindByUrlHonoursTheTaskFilter) {
  StorageTestDb file;
  QzTessary::CTessaryStorageStatementMgr mgr;
  mgr.Open(file.Handle(), FALSE, QzTessary::kStorageStatements, QzTessary::kStorageConstants);
  mgr.VerifyTablesOnce();
  auto insert = [&](int64_t id, int64_t recycle) {
    CStorageStatementParameter base(0);
    for (size_t i = 0; i < 54; ++i) base.Values().SetInt64(i, 0);
    base.Values().SetInt64(0, id);
    base.Values().SetInt64(11, recycle);     // ?12 RemovingToRecycleTime
    base.Values().SetString(13, u"http://A/x");  // ?14 Url
    ASSERT_TRUE(mgr.Execute(&base)) << id;
    CStorageStatementParameter p2sp(1);
    for (size_t i = 0; i < 16; ++i) p2sp.Values().SetInt64(i, 0);
    p2sp.Values().SetInt64(0, id);
    ASSERT_TRUE(mgr.Execute(&p2sp)) << id;
  };
  insert(1, 0);
  insert(2, -1);
  struct Case {
    const char* label;
    int all, foreground, background;
    size_t rows;
  } cases[] = {
      {"every task", 1, 0, 0, 2}, {"foreground", 0, 1, 0, 1}, {"background", 0, 0, 1, 1}, {"none", 0, 0, 0, 0}};
  for (const Case& c : cases) {
    CStorageStatementParameter find(171);
    find.Values().SetInt32(0, c.all);
    find.Values().SetInt32(1, c.foreground);
    find.Values().SetInt32(2, c.background);
    find.Values().SetString(3, u"HTTP://a/X");
    ASSERT_TRUE(mgr.Execute(&find)) << c.label;
    EXPECT_EQ(find.GetResultRowCount(), c.rows) << c.label;
  }
}

// A magnet task stores its link with its id, comes back through the magnet
// load and find rows, and its row goes with the batch delete.
TEST(StorageStatementTableTest, MagnetRowsRoundTrip) {
  StorageTestDb file;
  QzTessary::CTessaryStorageStatementMgr mgr;
  mgr.Open(file.Handle(), FALSE, QzTessary::kStorageStatements, QzTessary::kStorageConstants);
  mgr.VerifyTablesOnce();
  const std::u16string link = u"magnet:?xt=urn:btih:0123";
  CStorageStatementParameter base(0);
  for (size_t i = 0; i < 54; ++i) base.Values().SetInt64(i, 0);
  base.Values().SetInt64(0, 9);
  base.Values().SetInt64(1, 5);         // ?2 Type
  base.Values().SetString(13, link);   // ?14 Url
  ASSERT_TRUE(mgr.Execute(&base));
  CStorageStatementParameter magnet(6);
  magnet.Values().SetInt64(0, 9);
  magnet.Values().SetString(1, link);
  ASSERT_TRUE(mgr.Execute(&magnet));

  CStorageStatementParameter load(60);
  load.Values().SetInt64(0, 9);
  ASSERT_TRUE(mgr.Execute(&load));
  ASSERT_EQ(load.GetResultRowCount(), 1u);
  EXPECT_EQ(std::u16string(load.GetResultRow(0)->GetString(18)), link);

  CStorageStatementParameter find(181);
  find.Values().SetInt32(0, 1);
  find.Values().SetInt32(1, 0);
  find.Values().SetInt32(2, 0);
  find.SetTextParameter(1, u"1");
  ASSERT_TRUE(mgr.Execute(&find));
  EXPECT_EQ(find.GetResultRowCount(), 1u);

  CStorageStatementParameter remove(19);
  remove.Values().SetInt64(0, 9);
  ASSERT_TRUE(mgr.Execute(&remove));
  EXPECT_EQ(file.QueryInt("SELECT COUNT(*) FROM MagnetTask"), 0);
}

}  // namespace
