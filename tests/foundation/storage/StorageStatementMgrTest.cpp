#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "foundation/event/SectionMemory.h"
#include "foundation/event/StatisticsLayout.h"
#include "foundation/event/StatisticsMemory.h"
#include "foundation/storage/StorageManipulation.h"
#include "foundation/storage/StorageStatementMgr.h"
#include "foundation/storage/StorageStatementTable.h"
#include "foundation/storage/TessaryStorageStatementMgr.h"
#include "tests/foundation/storage/StorageTestDb.h"
#include "tests/support/TestEnvironment.h"

namespace {

using QzGlobal::CStorageStatementMgr;
using QzGlobal::CStorageStatementParameter;
using QzGlobal::CStorageValue;
using QzGlobal::StorageStatementDef;
using tessary::test::StorageTestDb;

enum : int32_t { kInsert, kSelectIn, kSelectAll, kSelectFlaky, kPair, kPairBroken, kSelectNone };

const StorageStatementDef kStatements[] = {
    {kInsert, u"INSERT INTO T(V, W) VALUES(?1, ?2)", 0},
    {kSelectIn, u"SELECT V FROM T WHERE V IN ($?1$) ORDER BY V", 1},
    {kSelectAll, u"SELECT V, W FROM T ORDER BY V", -1},
    // No ORDER BY: a sort would evaluate every row before the first comes
    // back, so the failure could not come after a row was read.
    {kSelectFlaky, u"SELECT V, flaky(V) FROM T", 2},
    {kPair, u"UPDATE T SET W=?2 WHERE V=?1;UPDATE U SET W=?2 WHERE V=?1", 0},
    {kPairBroken, u"UPDATE T SET W=?2 WHERE V=?1;UPDATE U SET W=?2 WHERE V=?1 AND nosuch(1)", 0},
    {kSelectNone, u"SELECT V FROM T WHERE 0", -1},
    {-1, nullptr, 0},
};

// Counts verification runs; verification itself does nothing here.
class CountingMgr : public CStorageStatementMgr {
 public:
  BOOL VerifyTables() override {
    ++runs;
    return TRUE;
  }
  int runs = 0;
};

class StorageStatementMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_.Exec("CREATE TABLE T(V INT, W INT); CREATE TABLE U(V INT, W INT)");
    mgr_.Open(file_.Handle(), FALSE, kStatements, QzTessary::kStorageConstants);
  }

  BOOL Insert(std::initializer_list<int32_t> values) {
    CStorageStatementParameter parameter(kInsert);
    size_t i = 0;
    for (int32_t value : values) parameter.Values().SetInt32(i++, value);
    return mgr_.Execute(&parameter);
  }

  StorageTestDb file_;
  CountingMgr mgr_;
};

TEST_F(StorageStatementMgrTest, TemplateExpansion) {
  mgr_.SetTableName(u"Mapped", u"Mapped11");
  QzGlobal::CStorageManipulation statement(&mgr_, &kStatements[0]);
  struct Case {
    const char* label;
    const char16_t* text;
    const char16_t* expanded;
    size_t splicePoints;
  } cases[] = {
      {"table and constant", u"UPDATE $:TaskBase$ SET Status=$TS_Started$ WHERE TaskId=?1",
       u"UPDATE TaskBase SET Status=5 WHERE TaskId=?1", 0},
      {"mapped table", u"UPDATE $:Mapped$ SET Status=$TS_Started$", u"UPDATE Mapped11 SET Status=5", 0},
      {"negative constant", u"x=$MOCK_VALUE$ AND t=$TT_Bt$", u"x=-1 AND t=2", 0},
      {"dollar", u"a$$b", u"a$b", 0},
      {"splice 0 marks nothing", u"a$?0$b", u"ab", 0},
      {"splice point", u"IN($?1$) AND $?2$", u"IN() AND ", 2},
      {"unknown constant", u"a$NOPE$b", u"ab", 0},
      {"unclosed", u"a$TS_Started", u"a$TS_Started", 0},
  };
  for (const Case& c : cases) {
    std::vector<QzGlobal::CStorageStatement::SplicePoint> points;
    EXPECT_EQ(statement.ExpandTemplate(c.text, &points), c.expanded) << c.label;
    EXPECT_EQ(points.size(), c.splicePoints) << c.label;
  }
}

TEST_F(StorageStatementMgrTest, SplicedListsRunAndOnlyLiteralListsPass) {
  for (int32_t v : {7, 8, 9, 10}) ASSERT_TRUE(Insert({v, 0}));
  CStorageStatementParameter parameter(kSelectIn);
  parameter.SetTextParameter(1, u"7,8,9");
  ASSERT_TRUE(mgr_.Execute(&parameter));
  ASSERT_EQ(parameter.GetResultRowCount(), 3u);
  EXPECT_EQ(parameter.GetResultRow(2)->GetInt64(0), 9);

  // Anything but ids or hash literals never reaches the SQL.
  for (const char16_t* text : {u"7) OR (1=1", u"7,,8", u"X'ABC'", u"$:T$"}) {
    CStorageStatementParameter rejected(kSelectIn);
    rejected.SetTextParameter(1, text);
    EXPECT_FALSE(mgr_.Execute(&rejected));
  }
  CStorageStatementParameter hashes(kSelectIn);
  hashes.SetTextParameter(1, u"X'0A',-3");
  EXPECT_TRUE(mgr_.Execute(&hashes));
}

TEST_F(StorageStatementMgrTest, MissingTextParameterFailsAndVerifiesOnce) {
  CStorageStatementParameter parameter(kSelectIn);
  EXPECT_FALSE(mgr_.Execute(&parameter));
  EXPECT_EQ(mgr_.runs, 1);
  EXPECT_EQ(mgr_.GetVerificationState(), CStorageStatementMgr::kVerified);
  EXPECT_FALSE(mgr_.Execute(&parameter));
  EXPECT_EQ(mgr_.runs, 1);
}

TEST_F(StorageStatementMgrTest, QueriesReadTypedRows) {
  ASSERT_TRUE(Insert({3, 4}));
  CStorageStatementParameter all(kSelectAll);
  ASSERT_TRUE(mgr_.Execute(&all));
  EXPECT_TRUE(all.IsSucceeded());
  EXPECT_EQ(all.GetResultColumnCount(), 2);
  EXPECT_EQ(all.GetResultRow(0)->Get(0)->GetType(), CStorageValue::Int64);  // bound as 32-bit

  CStorageStatementParameter none(kSelectNone);
  EXPECT_TRUE(mgr_.Execute(&none));
  EXPECT_EQ(none.GetResultRowCount(), 0u);
}

// A reused statement keeps its bindings in SQLite: a short row must fail, not
// run with the previous call's values.
TEST_F(StorageStatementMgrTest, ShortRowFailsInsteadOfReusingOldBindings) {
  ASSERT_TRUE(Insert({1, 2}));
  EXPECT_FALSE(Insert({5}));
  CStorageStatementParameter gap(kInsert);
  gap.Values().SetInt32(0, 6);
  gap.Values().SetInt32(2, 6);
  EXPECT_FALSE(mgr_.Execute(&gap));
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM T"), 1);
}

// Keeps column 0 of every row it is given.
class FirstColumnSink final : public QzGlobal::CStorageRowSink {
 public:
  void Append(const QzGlobal::CStorageResultColumns& row) override { values.push_back(row.Int64(0)); }
  size_t Count() const override { return values.size(); }
  void Truncate(size_t count) override { values.resize(std::min(count, values.size())); }
  std::vector<int64_t> values;
};

// A read that fails halfway is retried after verification; the retry must
// not append the first attempt's rows again, to the row list or to a sink.
TEST_F(StorageStatementMgrTest, RetryAfterVerificationDoesNotDuplicateRows) {
  ASSERT_TRUE(Insert({1, 0}));
  ASSERT_TRUE(Insert({2, 0}));
  static int calls = 0;
  sqlite3_create_function(
      file_.Handle(), "flaky", 1, SQLITE_UTF8, nullptr,
      [](sqlite3_context* context, int, sqlite3_value**) {
        if (++calls == 2)
          sqlite3_result_error(context, "flaky", -1);
        else
          sqlite3_result_int(context, 0);
      },
      nullptr, nullptr);
  for (bool toSink : {false, true}) {
    SCOPED_TRACE(toSink ? "row sink" : "row list");
    calls = 0;
    // A manager of its own each time: each must verify and retry once.
    CountingMgr mgr;
    mgr.Open(file_.Handle(), FALSE, kStatements, QzTessary::kStorageConstants);
    FirstColumnSink sink;
    CStorageStatementParameter parameter(kSelectFlaky);
    if (toSink) parameter.SetRowSink(&sink);
    ASSERT_TRUE(mgr.Execute(&parameter));
    EXPECT_EQ(mgr.runs, 1);
    EXPECT_EQ(calls, 4);  // the first attempt read one row before it failed
    if (toSink) {
      EXPECT_EQ(parameter.GetResultRowCount(), 0u);
      EXPECT_EQ(sink.values, (std::vector<int64_t>{1, 2}));
    } else {
      ASSERT_EQ(parameter.GetResultRowCount(), 2u);
      EXPECT_EQ(parameter.GetResultRow(0)->GetInt32(0), 1);
      EXPECT_EQ(parameter.GetResultRow(1)->GetInt32(0), 2);
    }
  }
}

// Ids outside the table name no statement: they fail without running
// anything (the id one past the last entry included).
TEST_F(StorageStatementMgrTest, IdsOutsideTheTableFail) {
  const int32_t past = kSelectNone + 1;
  for (int32_t id : {-1, past, past + 1, 100000}) {
    CStorageStatementParameter parameter(id);
    EXPECT_FALSE(mgr_.Execute(&parameter)) << id;
    EXPECT_FALSE(parameter.IsSucceeded()) << id;
  }
  EXPECT_EQ(mgr_.runs, 0);
}

TEST_F(StorageStatementMgrTest, TwoStatementEntryAppliesBothOrNeither) {
  file_.Exec("INSERT INTO T VALUES(1, 0); INSERT INTO U VALUES(1, 0)");
  CStorageStatementParameter pair(kPair);
  pair.Values().SetInt32(0, 1);
  pair.Values().SetInt32(1, 5);
  ASSERT_TRUE(mgr_.Execute(&pair));
  EXPECT_EQ(pair.GetChangedRows(), 2u);
  EXPECT_EQ(file_.QueryInt("SELECT W FROM T") + file_.QueryInt("SELECT W FROM U"), 10);

  // The second half cannot prepare: nothing of the first half stays.
  CStorageStatementParameter broken(kPairBroken);
  broken.Values().SetInt32(0, 1);
  broken.Values().SetInt32(1, 9);
  EXPECT_FALSE(mgr_.Execute(&broken));
  EXPECT_EQ(file_.QueryInt("SELECT W FROM T"), 5);
  EXPECT_TRUE(sqlite3_get_autocommit(file_.Handle()));
}

TEST_F(StorageStatementMgrTest, ExecutionsAreCountedInTheStatisticsSection) {
  QzGlobal::CSectionMemory memory(u"StorageStatementMgrTestStatistics");
  ASSERT_TRUE(QzGlobal::CreateStatisticsSection(memory));
  QzGlobal::SetStatisticsMemory(&memory);
  ASSERT_TRUE(Insert({1, 2}));
  ASSERT_TRUE(Insert({3, 4}));
  CStorageStatementParameter unprepared(kSelectIn);  // fails before running: not counted
  EXPECT_FALSE(mgr_.Execute(&unprepared));
  auto* counts = static_cast<DWORD*>(memory.GetSection(QzGlobal::STAT_STATEMENT_COUNTS));
  auto* queue = static_cast<ULONGLONG*>(memory.GetSection(QzGlobal::STAT_QUEUE));
  EXPECT_EQ(counts[kInsert + 1], 2u);
  EXPECT_EQ(counts[0], 2u);
  EXPECT_EQ(queue[0], static_cast<ULONGLONG>(kInsert));
  QzGlobal::SetStatisticsMemory(nullptr);
}

TEST_F(StorageStatementMgrTest, TransactionIdsAreNeverZeroAndFreedOnce) {
  DWORD first = mgr_.NewTransactionId();
  DWORD second = mgr_.NewTransactionId();
  EXPECT_NE(first, 0u);
  EXPECT_NE(first, second);
  EXPECT_TRUE(mgr_.FreeTransactionId(first));
  EXPECT_FALSE(mgr_.FreeTransactionId(first));
  EXPECT_FALSE(mgr_.FreeTransactionId(0));
}

TEST_F(StorageStatementMgrTest, TableNamesMustBePlainIdentifiers) {
  EXPECT_FALSE(mgr_.SetTableName(u"TaskBase", u"T; DROP TABLE T"));
  EXPECT_EQ(mgr_.LookupTableName(u"TaskBase"), nullptr);
  EXPECT_TRUE(mgr_.SetTableName(u"TaskBase", u"TaskBase11"));
  EXPECT_EQ(std::u16string(mgr_.LookupTableName(u"TaskBase")), u"TaskBase11");
}

TEST_F(StorageStatementMgrTest, NothingRunsAfterClose) {
  mgr_.Close();
  EXPECT_FALSE(Insert({1, 2}));
  CStorageStatementParameter outside(99);
  EXPECT_FALSE(mgr_.Execute(&outside));
}

// A manager abandoned for a worker that may still run statements keeps its
// own connection open and its prepared statements alive through Close and
// its destructor. Both leak on purpose, so leak detection is off here alone.
TEST(StorageStatementMgrAbandonTest, NeitherCloseNorTheDestructorFreesWhatWasAbandoned) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((tessary::test::MakeTempDir("abandon") / "TaskDb.dat").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE T(V INT, W INT)", nullptr, nullptr, nullptr), SQLITE_OK);
  auto* mgr = new CountingMgr;
  mgr->Open(db, TRUE, kStatements, QzTessary::kStorageConstants);
  CStorageStatementParameter insert(kInsert);
  insert.Values().SetInt32(0, 1);
  insert.Values().SetInt32(1, 2);
  ASSERT_TRUE(mgr->Execute(&insert));
  ASSERT_NE(sqlite3_next_stmt(db, nullptr), nullptr);

  mgr->Abandon();
  mgr->Close();
  delete mgr;
  EXPECT_NE(sqlite3_next_stmt(db, nullptr), nullptr) << "a prepared statement was finalised";
  EXPECT_EQ(sqlite3_exec(db, "INSERT INTO T VALUES(3, 4)", nullptr, nullptr, nullptr), SQLITE_OK);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
}

// On a fresh file the first statement fails for want of tables; verification
// creates them and the retry succeeds.
TEST(TessaryStorageStatementMgrTest, FirstFailureOnAFreshFileVerifiesAndRetries) {
  StorageTestDb file;
  QzTessary::CTessaryStorageStatementMgr mgr;
  mgr.Open(file.Handle(), FALSE, QzTessary::kStorageStatements, QzTessary::kStorageConstants);
  EXPECT_EQ(file.QueryText("PRAGMA journal_mode"), "persist");
  CStorageStatementParameter select(203);
  EXPECT_TRUE(mgr.Execute(&select));
  EXPECT_EQ(mgr.GetVerificationState(), CStorageStatementMgr::kVerified);
  EXPECT_FALSE(mgr.HasVerificationFailed());
}

}  // namespace
