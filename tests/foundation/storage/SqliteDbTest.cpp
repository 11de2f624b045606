#include <gtest/gtest.h>
#include <sqlite3.h>

#include "foundation/storage/SqliteDb.h"
#include "foundation/storage/SqliteQuery.h"
#include "tests/foundation/storage/StorageTestDb.h"

namespace {

using QzCommon::CSqliteDb;
using QzCommon::CSqliteQuery;
using QzCommon::CSqliteStatement;
using tessary::test::StorageTestDb;

class SqliteDbTest : public ::testing::Test {
 protected:
  void SetUp() override { file_.Exec("CREATE TABLE T(V, W)"); }

  // Inserts one text through BindText and returns its stored byte length.
  int64_t StoreText(const char16_t* text, int length) {
    CSqliteStatement insert;
    EXPECT_TRUE(db_.Prepare(u"INSERT INTO T(V) VALUES(?1)", insert));
    EXPECT_TRUE(insert.BindText(1, text, length));
    EXPECT_TRUE(insert.Step());
    return file_.QueryInt("SELECT length(CAST(V AS BLOB)) FROM T ORDER BY rowid DESC LIMIT 1");
  }

  StorageTestDb file_;
  CSqliteDb db_{file_.Handle()};
};

// Stored texts carry one trailing U+0000; lookups must bind the same way.
TEST_F(SqliteDbTest, BoundTextCarriesOneTrailingNul) {
  EXPECT_EQ(StoreText(u"abc", 3), 8);  // three characters and U+0000 in UTF-16
  CSqliteQuery query;
  ASSERT_TRUE(db_.PrepareQuery(u"SELECT V FROM T", query));
  const char16_t* text = nullptr;
  ASSERT_TRUE(query.GetText(0, &text));
  EXPECT_EQ(std::u16string(text), u"abc");
  query.Finalize();

  CSqliteQuery bound;
  ASSERT_TRUE(db_.Prepare(u"SELECT COUNT(*) FROM T WHERE V=?1", bound));
  ASSERT_TRUE(bound.BindText(1, u"abc", 3));
  ASSERT_TRUE(bound.Begin());
  int64_t count = 0;
  ASSERT_TRUE(bound.GetInt64(0, &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM T WHERE V='abc'"), 0);
}

TEST_F(SqliteDbTest, BindTextLengthForms) {
  struct Case {
    const char* label;
    const char16_t* text;
    int length;
    int64_t storedBytes;
  } cases[] = {
      // length 0 is an empty text, never NULL
      {"empty", u"xyz", 0, 0},
      // a negative length stops at the NUL and adds no terminator
      {"to the NUL", u"ab\0cd", -1, 4},
      // a prefix of a longer text: the terminator comes from a copy, not from
      // the character after the prefix
      {"prefix", u"abcdef", 2, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoreText(c.text, c.length), c.storedBytes) << c.label;
    EXPECT_EQ(file_.QueryInt("SELECT V IS NULL FROM T ORDER BY rowid DESC LIMIT 1"), 0) << c.label;
  }
  EXPECT_EQ(file_.QueryText("SELECT hex(CAST(V AS BLOB)) FROM T ORDER BY rowid DESC LIMIT 1"), "610062000000");
}

TEST_F(SqliteDbTest, NonQueryThatYieldsARowFailsAndIsReset) {
  file_.Exec("INSERT INTO T VALUES(1, 2)");
  CSqliteStatement statement;
  ASSERT_TRUE(db_.Prepare(u"SELECT V FROM T", statement));
  EXPECT_FALSE(statement.Step());
  EXPECT_EQ(statement.LastResult(), SQLITE_ROW);
  EXPECT_FALSE(sqlite3_stmt_busy(statement.Handle()));
}

TEST_F(SqliteDbTest, SavepointTexts) {
  file_.ClearTrace();
  EXPECT_TRUE(db_.Savepoint(7));
  EXPECT_TRUE(db_.RollbackTo(7));
  EXPECT_EQ(file_.Trace(),
            (std::vector<std::string>{"SAVEPOINT Transaction7", "ROLLBACK TO Transaction7", "RELEASE Transaction7"}));
  file_.ClearTrace();
  // No such savepoint: the rollback fails and nothing is released.
  EXPECT_FALSE(db_.RollbackTo(8));
  EXPECT_EQ(file_.TraceStartingWith("RELEASE").size(), 0u);
  EXPECT_TRUE(db_.IsAutocommit());
}

TEST_F(SqliteDbTest, TableExistsAnswersForTablesOnlyAndBindsTheName) {
  file_.Exec("CREATE VIEW V1 AS SELECT V FROM T; CREATE INDEX I1 ON T(V)");
  EXPECT_TRUE(db_.TableExists(u"T"));
  EXPECT_FALSE(db_.TableExists(u"V1"));
  EXPECT_FALSE(db_.TableExists(u"I1"));
  EXPECT_EQ(db_.LastResult(), SQLITE_OK);
  // A quote in the name is data, not SQL.
  EXPECT_FALSE(db_.TableExists(u"x' OR '1'='1"));
  EXPECT_EQ(db_.LastResult(), SQLITE_OK);
}

TEST_F(SqliteDbTest, QueryIntLeavesTheValueAloneWithoutARow) {
  file_.Exec("INSERT INTO T VALUES(NULL, 5)");
  int32_t value = 42;
  EXPECT_FALSE(db_.QueryInt(u"SELECT V FROM T WHERE 0", &value));
  EXPECT_FALSE(db_.QueryInt(u"SELECT V FROM T", &value));
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(db_.QueryInt(u"SELECT W FROM T", &value));
  EXPECT_EQ(value, 5);
}

TEST_F(SqliteDbTest, ReadersRejectBadIndexesAndNullColumns) {
  file_.Exec("INSERT INTO T VALUES(NULL, x'')");
  CSqliteQuery query;
  ASSERT_TRUE(db_.PrepareQuery(u"SELECT V, W FROM T", query));
  int64_t number = 0;
  EXPECT_FALSE(query.GetInt64(0, &number));   // NULL
  EXPECT_FALSE(query.GetInt64(2, &number));   // equal to the column count
  EXPECT_FALSE(query.GetInt64(-1, &number));
  int size = 7;
  EXPECT_EQ(query.GetBlob(1, &size), nullptr);  // zero-length blob
  EXPECT_EQ(size, 0);
}

TEST_F(SqliteDbTest, ExecRefusesNonAsciiText) {
  EXPECT_FALSE(db_.Exec(u"INSERT INTO T VALUES('\u00e9', 1)"));
  EXPECT_EQ(db_.LastResult(), SQLITE_MISUSE);
  int32_t changes = 0;
  EXPECT_TRUE(db_.Exec(u"INSERT INTO T VALUES(1, 1)", &changes));
  EXPECT_EQ(changes, 1);
}

TEST_F(SqliteDbTest, CloseFinalizesStatementsStillOpen) {
  CSqliteDb db(file_.Release());
  sqlite3_stmt* left = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db.Handle(), "SELECT V FROM T", -1, &left, nullptr), SQLITE_OK);
  // sqlite3_close answers SQLITE_BUSY while a statement is still open.
  EXPECT_EQ(db.Close(), SQLITE_OK);
  EXPECT_EQ(db.Handle(), nullptr);
}

}  // namespace
