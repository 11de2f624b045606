// Committing a new task: its TaskBase row, the id counter and its type's
// rows in one savepoint of a real database, and a failure that the task and
// the caller both hear.

#include <gtest/gtest.h>

#include "foundation/storage/ConfigurationMgr.h"
#include "platform/com/EmbeddedObject.h"
#include "taskmgr/CCreateMagnetTaskCommand.h"
#include "taskmgr/CCreateTaskBaseParameter.h"
#include "taskmgr/CCreateTaskCommandBase.h"
#include "kernel/proxy/TaskProxyBlob.h"
#include "tests/foundation/storage/StorageProcessorFixture.h"
#include "tests/kernel/proxy/ProxyTestSupport.h"
#include "tests/task/basic/TaskTestTypes.h"
#include "tests/taskmgr/load/LoadTestTypes.h"

namespace tessary::test {
namespace {

using QzTessary::CTaskBasic;
using QzTessary::TaskMainData;

// Runs real create commands against a real database file and then reads that file back with plain
// SQL. SetUp builds one task: a basic record that owns a main object, tied to a task manager whose
// driver points at the fixture's configuration. Commit initialises a command with that main object
// and a callback, gives the command to the storage manager and pumps messages until the callback
// has reported. The tests alter the task or the stored data before Commit, and afterwards compare
// rows, counter and committed flag.
inline constexpr GUID kTestCreateGuid = platform::MakeGuid("{4C1D2B6E-7A39-4F0E-9B58-2E6D1C0A7F93}");

// The test type's command: a P2spTask row after TaskBase, and a Url.
class TestCreateCommand final : public QzTessary::CCreateTaskCommandT<kTestCreateGuid> {
 protected:
  void BindTypeColumns(QzTessary::CTask&, QzTessary::CCreateTaskBaseParameter& taskBase) override {
    taskBase.Values().SetString(QzTessary::CCreateTaskBaseParameter::kUrl, u"http://a/b");
  }
  HRESULT AppendTypeRows(QzTessary::CTask& task) override {
    auto row = std::make_unique<QzGlobal::CStorageStatementParameter>(1);
    // All sixteen values get a zero before the id goes into value 0. Run after that line, the loop
    // would wipe the id out.
    for (size_t i = 0; i < 16; ++i) row->Values().SetInt64(i, 0);
    row->Values().SetInt64(0, static_cast<int64_t>(task.GetBasic()->GetTaskId()));
    // The row joins the command behind TaskBase, which is what lets the failure test break the
    // commit at its last statement.
    AppendStatementParameter(std::move(row));
    return S_OK;
  }
};

constexpr uint64_t kCounterPart = 7;
// The counter part sits above the low 26 bits: 7 << 26 is 469762048, and adding 0x1234 (4660)
// gives 469766708. Shifting that right by 26 gives 7 again, the number the Configuration table
// should hold.
constexpr uint64_t kTaskId = (kCounterPart << 26) | 0x1234;

class CCreateTaskCommandTest : public storage_test::StorageProcessorTest {
 protected:
  void SetUp() override {
    StorageProcessorTest::SetUp();
    // The first command verifies the tables.
    ASSERT_EQ(Run({"warm1"}), S_OK);
    ASSERT_TRUE(configuration_.Initialize(&statements_, 203, 204, 205));
    driver_.configurationMgr = &configuration_;
    taskMgr_.SetDriver(&driver_);
    // The manager is set on the class, not on one object, and points into this fixture, so
    // TearDown has to clear it before the fixture goes away.
    CTaskBasic::SetTaskMgr(&taskMgr_);
    ASSERT_EQ(CTaskBasic::Create(basic_), S_OK);
    basic_->SetTaskId(kTaskId);
    basic_->SetTypeField(QzTessary::TT_P2sp);
    basic_->SetStatusField(QzTessary::TS_StandBy);
    main_ = new TestTask;
    main_->data.SavePath = u"/downloads/";
    main_->data.Name = u"file.bin";
    // The flag is already set before any commit runs. A successful commit has to leave it alone,
    // and a failed one has to take it away.
    main_->data.Flags |= TaskMainData::kCommitted;
    basic_->SetMain(main_);
    main_->SetTaskMgr(&taskMgr_);
  }
  void TearDown() override {
    // Letting go of basic_ also lets go of main_, and it happens while the manager is still set
    // and the storage still runs.
    basic_.Reset();
    CTaskBasic::SetTaskMgr(nullptr);
    StorageProcessorTest::TearDown();
  }

  // Commits the task with `command` and pumps until its outcome arrives.
  HRESULT Commit(std::unique_ptr<QzTessary::CCreateTaskCommandBase> command = std::make_unique<TestCreateCommand>()) {
    // The callback writes to this local by reference, so the pump has to see the outcome before
    // the function returns. kPending marks that nothing has arrived yet.
    HRESULT outcome = storage_test::kPending;
    // Init comes first because ExecuteCommand takes the command over, and the pointer here is
    // empty afterwards.
    EXPECT_EQ(command->Init(*main_, [&](HRESULT result) { outcome = result; }), S_OK);
    EXPECT_EQ(manager_->ExecuteCommand(std::move(command)), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return outcome != storage_test::kPending; }));
    return outcome;
  }
  int64_t Count(const std::string& sql) { return file_.QueryInt(sql); }
  int64_t StoredCounter() { return Count("SELECT ValueBigint FROM Configuration WHERE KeyName LIKE 'MaxTaskId%'"); }
  int64_t CounterRows() { return Count("SELECT COUNT(*) FROM Configuration WHERE KeyName LIKE 'MaxTaskId%'"); }

  // Members are destroyed in reverse order, so the configuration outlives the driver that points
  // at it, and the driver outlives the task manager.
  QzGlobal::CConfigurationMgr configuration_;
  TestTaskMgrDriver driver_;
  platform::EmbeddedObject<QzTessary::CTaskMgr> taskMgr_;
  platform::ComPtr<CTaskBasic> basic_;
  TestTask* main_ = nullptr;  // held by basic_
};

TEST_F(CCreateTaskCommandTest, ACommitStoresTheRowTheCounterAndTheTypeRows) {
  basic_->SetBackgroundFlag(TRUE);
  basic_->SetTagValueField(0x30);
  ASSERT_EQ(Commit(), S_OK);
  // Shared tail of the queries below; with "Type" in front it reads SELECT Type FROM TaskBase
  // WHERE TaskId=469766708.
  const std::string row = "FROM TaskBase WHERE TaskId=" + std::to_string(kTaskId);
  struct Column {
    const char* expression;
    int64_t value;
  };
  // Entries are SQL expressions rather than bare column names, so blobs and NULLs can be compared
  // as integers too. With ifnull, a missing proxy and an empty one both count as 0.
  const Column columns[] = {
      {"Type", QzTessary::TT_P2sp},
      {"Status", QzTessary::TS_StandBy},
      {"StatusChangeTime", 0},
      {"CompletionTime", 0},
      {"StartMode", 0},
      {"TotalUploadSize", 0},
      {"RemovingToRecycleTime", -1},  // background
      {"CategoryId", -1},
      {"GroupTaskId", -1},
      {"DownloadSubTask", 0},
      {"NamingType", 1},
      {"UrlCodePage", -1},
      {"TagValue", 0x30},
      {"ifnull(length(Proxy), 0)", 0},
      {"length(UserData)", 1},
      {"Cid IS NULL", 1},
  };
  for (const Column& c : columns) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Count(std::string("SELECT ") + c.expression + " " + row), c.value);
  }
  EXPECT_EQ(file_.QueryText("SELECT SavePath " + row), "/downloads/");
  EXPECT_EQ(file_.QueryText("SELECT Name " + row), "file.bin");
  EXPECT_EQ(file_.QueryText("SELECT Url " + row), "http://a/b");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM P2spTask WHERE TaskId=" + std::to_string(kTaskId)), 1);
  EXPECT_EQ(StoredCounter(), static_cast<int64_t>(kCounterPart));
  EXPECT_TRUE(main_->IsCommitted());
}

// A proxy given to the task before its commit is in the row the commit
// writes: nothing else ever stores it, and a restart would lose it.
TEST_F(CCreateTaskCommandTest, AProxySetBeforeTheCommitIsStoredWithTheRow) {
  main_->SetExtra(new TestTaskExtra);
  QzTessary::CTaskExtra* extra = main_->GetExtra();
  ASSERT_EQ(extra->GetProxyTable().SetProxy(1, MakeProxy(2, u"proxy.lan", 8080).Get()), S_OK);
  std::vector<uint8_t> column;
  // The expected bytes are taken straight from the table before the commit. The check that they
  // are not empty keeps the last comparison from passing with nothing on both sides.
  ASSERT_EQ(TaskProxyBlob::Write(extra->GetProxyTable(), column), S_OK);
  ASSERT_FALSE(column.empty());
  ASSERT_EQ(Commit(), S_OK);
  EXPECT_EQ(file_.QueryText("SELECT hex(Proxy) FROM TaskBase WHERE TaskId=" + std::to_string(kTaskId)),
            HexOfBytes(column));
}

TEST_F(CCreateTaskCommandTest, AFailedCommitStoresNothingAndTheTaskIsNoLongerCommitted) {
  // The type row collides with one already stored, so the last statement fails.
  file_.Exec("INSERT INTO P2spTask(TaskId) VALUES(" + std::to_string(kTaskId) + ")");
  // TaskBase is written before the colliding row, so a count of 0 shows that the earlier insert
  // was undone and not merely never reached.
  EXPECT_TRUE(FAILED(Commit()));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM TaskBase"), 0);
  EXPECT_EQ(CounterRows(), 0);
  EXPECT_FALSE(main_->IsCommitted());
}

TEST_F(CCreateTaskCommandTest, TheStoredCounterNeverGoesBack) {
  // A later task's counter part is already held: this commit leaves it.
  ASSERT_NE(configuration_.SetValue(u"MaxTaskId", 50, u""), nullptr);
  ASSERT_EQ(Commit(), S_OK);
  // The 50 is held by the configuration object only. Since 7 is below 50 the commit writes no
  // counter row, and the held value stays 50.
  EXPECT_EQ(CounterRows(), 0);
  int64_t cached = 0;
  ASSERT_TRUE(configuration_.GetValue(u"MaxTaskId", &cached));
  EXPECT_EQ(cached, 50);
}

TEST_F(CCreateTaskCommandTest, AMagnetTaskStoresItsLinkInBothRows) {
  basic_->SetTypeField(QzTessary::TT_Magnet);
  const std::string link = "magnet:?xt=urn:btih:0123456789abcdef";
  // The link is plain ASCII, so widening it character by character yields valid UTF-16.
  ASSERT_EQ(Commit(std::make_unique<QzTessary::CCreateMagnetTaskCommand>(std::u16string(link.begin(), link.end()))),
            S_OK);
  const std::string id = std::to_string(kTaskId);
  // Type=5 in the condition checks the stored type together with the link.
  EXPECT_EQ(file_.QueryText("SELECT Url FROM TaskBase WHERE Type=5 AND TaskId=" + id), link);
  EXPECT_EQ(file_.QueryText("SELECT MagnetLink FROM MagnetTask WHERE TaskId=" + id), link);
}

}  // namespace
}  // namespace tessary::test
