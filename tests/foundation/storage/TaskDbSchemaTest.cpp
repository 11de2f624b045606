#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "foundation/storage/ModuleVersionVerifierList.h"
#include "foundation/storage/StorageManipulation.h"
#include "foundation/storage/TableVersionVerifier.h"
#include "foundation/storage/StorageStatementTable.h"
#include "foundation/storage/TessaryStorageStatementMgr.h"
#include "tests/foundation/storage/StorageTestDb.h"

namespace {

using tessary::test::StorageTestDb;

// Every TaskBase column but the newest, as version 10 created the table.
const char kTaskBase10[] =
    "CREATE TABLE TaskBase(TaskId BIGINT PRIMARY KEY,Type INT,Status INT,StatusChangeTime BIGINT,SavePath NVARCHAR,"
    "TotalReceiveSize BIGINT,TotalSendSize BIGINT,TotalReceiveValidSize BIGINT,TotalUploadSize BIGINT,CreationTime "
    "BIGINT,FileCreated INT,CompletionTime BIGINT,DownloadingPeriod BIGINT,RemovingToRecycleTime BIGINT,"
    "FailureErrorCode INT,Url NVARCHAR,ReferenceUrl NVARCHAR,ResourceSize BIGINT,Name NVARCHAR,Cid BLOB,Gcid BLOB,"
    "Description NVARCHAR,CategoryId INT,ResourceQueryCid BLOB,CreationRequestType INT,StartMode INT,NamingType INT,"
    "StatisticsReferenceUrl NVARCHAR,UserRead INT,FileSafetyFlag INT,Playable INT,BlockInfo BLOB,OpenOnComplete INT,"
    "SpecialType INT,Proxy BLOB,OriginReceiveSize BIGINT,P2pReceiveSize BIGINT,P2sReceiveSize BIGINT,"
    "OfflineReceiveSize BIGINT,VipReceiveSize BIGINT,VipResourceEnableNecessary INT,ConsumedVipSize BIGINT,Forbidden "
    "INT,OptionalChannelDataSize BLOB,OwnerProductId INT,UserData BLOB,UrlCodePage INT,ReferenceUrlCodePage INT,"
    "StatisticsReferenceUrlCodePage INT,GroupTaskId BIGINT,DownloadSubTask INT,TagValue INT,InnerNatReceiveSize "
    "BIGINT,AdditionFlag INT,ProductInfo NVARCHAR,Origin NVARCHAR";

class TaskDbSchemaTest : public ::testing::Test {
 protected:
  // Runs one verification as the kernel does before its first statement.
  bool Verify() {
    mgr_ = std::make_unique<QzTessary::CTessaryStorageStatementMgr>();
    mgr_->Open(file_.Handle(), FALSE, QzTessary::kStorageStatements, QzTessary::kStorageConstants);
    mgr_->VerifyTablesOnce();
    return !mgr_->HasVerificationFailed();
  }
  int64_t StoredVersion(const std::string& module) {
    return file_.QueryInt("SELECT Version FROM Module WHERE Name='" + module + "'");
  }
  void StoreVersions(const std::string& module, int version, int compatible) {
    file_.Exec("CREATE TABLE IF NOT EXISTS Module (Name TEXT,Version INTEGER,CompatibleVersion INTEGER)");
    file_.Exec("INSERT INTO Module VALUES('" + module + "'," + std::to_string(version) + "," +
               std::to_string(compatible) + ")");
  }
  std::u16string Expand(int32_t id) {
    QzGlobal::CStorageManipulation statement(mgr_.get(), &QzTessary::kStorageStatements[id]);
    return statement.ExpandTemplate(QzTessary::kStorageStatements[id].templateText, nullptr);
  }

  StorageTestDb file_;
  std::unique_ptr<QzTessary::CTessaryStorageStatementMgr> mgr_;
};

TEST_F(TaskDbSchemaTest, FreshFileGetsEveryTableAtTheCurrentVersions) {
  // The whole schema is one commit (one transaction's fsyncs, not one per table).
  int commits = 0;
  sqlite3_commit_hook(file_.Handle(), [](void* count) { return ++*static_cast<int*>(count), 0; }, &commits);
  ASSERT_TRUE(Verify());
  sqlite3_commit_hook(file_.Handle(), nullptr, nullptr);
  EXPECT_EQ(commits, 1);
  const std::pair<const char*, int> versions[] = {
      {"TaskBase", 11}, {"Category", 3},  {"CategoryView", 1}, {"P2spTask", 6},      {"BtTask", 0},
      {"EmuleTask", 1}, {"BtFile", 2},    {"Configuration", 0}, {"TaskBlockInfo", 0}, {"CategoryViewTaskOrderData", 0},
      {"GroupTask", 1}, {"MagnetTask", 0}};
  for (const auto& [module, version] : versions) EXPECT_EQ(StoredVersion(module), version) << module;
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM Module"), 12);
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM Module WHERE CompatibleVersion<>0"), 0);
  // Module names are plain texts: no trailing U+0000.
  EXPECT_EQ(file_.QueryInt("SELECT length(Name) FROM Module WHERE Name='TaskBase'"), 8);
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE type='table'"), 11);
  EXPECT_EQ(file_.QueryText("SELECT sql FROM sqlite_master WHERE name='TaskBaseIndex'"),
            "CREATE INDEX TaskBaseIndex ON TaskBase(TaskId, Type, Status, CategoryId)");
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM pragma_table_info('TaskBase')"), 57);

  // A second run finds everything in place and writes nothing.
  file_.ClearTrace();
  ASSERT_TRUE(Verify());
  for (const std::string& line : file_.Trace())
    EXPECT_TRUE(line.rfind("SELECT", 0) == 0 || line.rfind("PRAGMA", 0) == 0 || line == "BEGIN IMMEDIATE" ||
                line == "COMMIT")
        << line;
}

// A verifier that fails partway leaves no table of its run behind, so the
// next start finds the file as it was rather than half made.
TEST_F(TaskDbSchemaTest, AFailedRunLeavesTheFileAsItWas) {
  // A view in a table's place cannot be made into that table.
  file_.Exec("CREATE VIEW BtFile AS SELECT 1 AS Unrelated");
  EXPECT_FALSE(Verify());
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE type='table'"), 0);
  EXPECT_TRUE(sqlite3_get_autocommit(file_.Handle()));
}

TEST_F(TaskDbSchemaTest, OlderTableGainsItsMissingColumnAndKeepsItsRows) {
  file_.Exec(std::string(kTaskBase10) + ")");
  file_.Exec("INSERT INTO TaskBase(TaskId, Name) VALUES(1, 'one'), (2, 'two')");
  StoreVersions("TaskBase", 10, 0);
  ASSERT_TRUE(Verify());
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM TaskBase"), 2);
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(FreeDcdnReceiveSize IS NULL) FROM TaskBase"), 2);
  EXPECT_EQ(StoredVersion("TaskBase"), 11);
}

// The P2spTask table before version 6 lacked ExcludeReferenceFromRequest,
// which statement 80 writes: a stored file gains it with its rows kept, and
// the statement then runs.
TEST_F(TaskDbSchemaTest, P2spTableOfVersion5GainsTheColumnStatement80Writes) {
  file_.Exec(
      "CREATE TABLE P2spTask(TaskId BIGINT PRIMARY KEY,ResourceUsageStrategy INT,ResourceReportStrategy INT,Cookie "
      "NVARCHAR,AccountNeeded INT,UserName NVARCHAR,Password NVARCHAR,UseOriginResourceOnly INT,"
      "OriginResourceSupportRange INT,ReceiveOriginResourceSize BIGINT,OriginResourceRetryInterval INT,"
      "OriginResourceRetryTimes INT,OriginResourceThreadCount INT,DownloadSpeedLimit INT,FileNameFixed INT,"
      "HttpRequestHeader BLOB,VideoHeadFirstTime INT,VideoHeadFirstStatus INT,ResourceQuerySize BIGINT,DisplayUrl "
      "NVARCHAR,UserAgent NVARCHAR)");
  file_.Exec("INSERT INTO P2spTask(TaskId, DisplayUrl) VALUES(7, 'http://a/'), (8, 'http://b/')");
  StoreVersions("P2spTask", 5, 0);
  ASSERT_TRUE(Verify());
  EXPECT_EQ(StoredVersion("P2spTask"), 6);
  EXPECT_EQ(file_.QueryText("SELECT DisplayUrl FROM P2spTask WHERE TaskId=8"), "http://b/");
  QzGlobal::CStorageStatementParameter exclude(80);
  exclude.Values().SetInt32(0, 1);
  exclude.Values().SetInt64(1, 7);
  ASSERT_TRUE(mgr_->Execute(&exclude));
  EXPECT_EQ(file_.QueryInt("SELECT ExcludeReferenceFromRequest FROM P2spTask WHERE TaskId=7"), 1);
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(ExcludeReferenceFromRequest) FROM P2spTask WHERE TaskId=8"), 0);
}

// A table whose columns do not match is rebuilt with the shared columns of
// its rows copied over: a type mismatch must never cost the stored tasks.
TEST_F(TaskDbSchemaTest, DamagedTableIsRebuiltWithItsRows) {
  struct Case {
    const char* label;
    const char* statusType;
  } cases[] = {{"TEXT instead of INT", "TEXT"}, {"lower-case type", "int"}};
  for (const Case& c : cases) {
    StorageTestDb file;
    std::string create = kTaskBase10;
    create.replace(create.find("Status INT"), 10, std::string("Status ") + c.statusType);
    file.Exec(create + ",FreeDcdnReceiveSize BIGINT)");
    file.Exec("CREATE INDEX TaskBaseIndex ON TaskBase(TaskId)");
    file.Exec("INSERT INTO TaskBase(TaskId, Status, Name) VALUES(1, 5, 'one'), (2, 8, 'two')");
    file.Exec("CREATE TABLE Module (Name TEXT,Version INTEGER,CompatibleVersion INTEGER)");
    file.Exec("INSERT INTO Module VALUES('TaskBase', 11, 0)");
    QzTessary::CTessaryStorageStatementMgr mgr;
    mgr.Open(file.Handle(), FALSE, QzTessary::kStorageStatements, QzTessary::kStorageConstants);
    mgr.VerifyTablesOnce();
    ASSERT_FALSE(mgr.HasVerificationFailed()) << c.label;
    EXPECT_EQ(file.QueryInt("SELECT SUM(Status) FROM TaskBase"), 13) << c.label;
    EXPECT_EQ(file.QueryText("SELECT Name FROM TaskBase WHERE TaskId=2"), "two") << c.label;
    EXPECT_EQ(file.QueryText("SELECT type FROM pragma_table_info('TaskBase') WHERE name='Status'"), "INT") << c.label;
    EXPECT_EQ(file.QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'TaskBaseOld%'"), 0) << c.label;
    EXPECT_EQ(file.QueryText("SELECT tbl_name FROM sqlite_master WHERE name='TaskBaseIndex'"), "TaskBase") << c.label;
  }
}

// Rows that cannot move into the new table (duplicate keys of a table that
// had none) fail verification and stay exactly where they were.
TEST_F(TaskDbSchemaTest, RebuildThatCannotKeepTheRowsFailsAndChangesNothing) {
  file_.Exec("CREATE TABLE Configuration(KeyName NVARCHAR, ValueBigint TEXT, ValueString NVARCHAR)");
  file_.Exec("INSERT INTO Configuration VALUES('MaxTaskId', 1, ''), ('MaxTaskId', 2, '')");
  EXPECT_FALSE(Verify());
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM Configuration"), 2);
  EXPECT_EQ(file_.QueryText("SELECT type FROM pragma_table_info('Configuration') WHERE name='ValueBigint'"), "TEXT");
  EXPECT_EQ(mgr_->GetVerificationState(), QzGlobal::CStorageStatementMgr::kVerificationFailed);
}

TEST_F(TaskDbSchemaTest, NewerIncompatibleTableIsLeftAloneForAVersionedOne) {
  ASSERT_TRUE(Verify());
  file_.Exec("INSERT INTO TaskBase(TaskId) VALUES(9)");
  file_.Exec("UPDATE Module SET Version=12, CompatibleVersion=12 WHERE Name='TaskBase'");
  ASSERT_TRUE(Verify());
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM TaskBase11"), 0);
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM TaskBase"), 1);
  EXPECT_EQ(file_.QueryText("SELECT tbl_name FROM sqlite_master WHERE name='TaskBase11Index'"), "TaskBase11");
  EXPECT_EQ(StoredVersion("TaskBase"), 12);
  EXPECT_EQ(Expand(7), u"DELETE FROM TaskBase11 WHERE TaskId=?1");
  // Mapped again on the next run, with the versioned table already there.
  ASSERT_TRUE(Verify());
  EXPECT_EQ(Expand(7), u"DELETE FROM TaskBase11 WHERE TaskId=?1");
}

TEST_F(TaskDbSchemaTest, NewerCompatibleTableIsUsedUnchanged) {
  ASSERT_TRUE(Verify());
  file_.Exec("UPDATE Module SET Version=12 WHERE Name='TaskBase'");
  file_.ClearTrace();
  ASSERT_TRUE(Verify());
  EXPECT_EQ(StoredVersion("TaskBase"), 12);
  EXPECT_EQ(Expand(7), u"DELETE FROM TaskBase WHERE TaskId=?1");
  EXPECT_EQ(file_.TraceStartingWith("UPDATE").size(), 0u);
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE name='TaskBase11'"), 0);
}

TEST_F(TaskDbSchemaTest, DamagedVersionTableIsReadOrRebuilt) {
  // Rows without a usable name are skipped.
  StoreVersions("TaskBase", 11, 0);
  file_.Exec("INSERT INTO Module VALUES(NULL, 1, 0), ('', 1, 0)");
  ASSERT_TRUE(Verify());
  EXPECT_EQ(StoredVersion("TaskBase"), 11);

  // A version table of two columns is dropped and made anew with three.
  StorageTestDb other;
  other.Exec("CREATE TABLE Module (Name TEXT,Version INTEGER)");
  QzTessary::CTessaryStorageStatementMgr mgr;
  mgr.Open(other.Handle(), FALSE, QzTessary::kStorageStatements, QzTessary::kStorageConstants);
  mgr.VerifyTablesOnce();
  ASSERT_FALSE(mgr.HasVerificationFailed());
  EXPECT_EQ(other.QueryInt("SELECT COUNT(*) FROM pragma_table_info('Module')"), 3);
  EXPECT_EQ(other.QueryInt("SELECT COUNT(*) FROM Module"), 12);
}

// A file written before magnet tasks were stored gets their table at the next
// verification and keeps its rows.
TEST_F(TaskDbSchemaTest, AFileWithoutTheMagnetTableGetsItAtVerification) {
  ASSERT_TRUE(Verify());
  file_.Exec("INSERT INTO TaskBase(TaskId, Type) VALUES(7, 1)");
  file_.Exec("DROP TABLE MagnetTask");
  file_.Exec("DELETE FROM Module WHERE Name='MagnetTask'");
  ASSERT_TRUE(Verify());
  EXPECT_EQ(StoredVersion("MagnetTask"), 0);
  file_.Exec("INSERT INTO MagnetTask(TaskId, MagnetLink) VALUES(8, 'magnet:?xt=urn:btih:00')");
  EXPECT_EQ(file_.QueryText("SELECT MagnetLink FROM MagnetTask WHERE TaskId=8"), "magnet:?xt=urn:btih:00");
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM TaskBase"), 1);
}

// A version table that exists but cannot be read is an error to pass on, not
// a sign that no versions are stored.
TEST_F(TaskDbSchemaTest, UnreadableVersionTableFailsVerification) {
  file_.Exec("CREATE TABLE Module (A, B, C)");
  file_.Exec("INSERT INTO Module VALUES('TaskBase', 11, 0)");
  EXPECT_FALSE(Verify());
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM Module"), 1);
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE name='TaskBase'"), 0);
}

// A module name reaches CREATE, ALTER and SELECT as text: one that is not a
// plain identifier is refused, even when a table of exactly that name exists
// and a prefix of it names another table the SQL would land on.
TEST(TableVersionVerifierTest, ModuleNameThatIsNoPlainIdentifierIsRefused) {
  StorageTestDb file;
  file.Exec("CREATE TABLE Other(A INT); CREATE TABLE \"Other;x\"(A INT)");
  static const QzGlobal::TableColumnDef kColumns[] = {{u"A", u"INT", 0, 0}, {nullptr, nullptr, 0, 0}};
  static const QzGlobal::VerifierFactoryDef kFactory = {&QzGlobal::CreateVerifier<QzGlobal::CTableVersionVerifier>,
                                                        kColumns};
  // Its stored row is not loaded, so the version table never names it.
  const QzGlobal::ModuleVersionDef modules[] = {{u"Other;x", 1, 0, QzGlobal::MODULE_ROW_NOT_LOADED, &kFactory},
                                                {nullptr, 0, 0, 0, nullptr}};
  QzGlobal::CModuleVersionVerifierList list(modules, file.Handle(), FALSE, u"Module");
  EXPECT_FALSE(list.VerifyAll());
  EXPECT_EQ(file.QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE name='Module'"), 0);
}

}  // namespace
