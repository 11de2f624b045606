#include <gtest/gtest.h>
#include <sqlite3.h>

#include "foundation/command/CommandFlags.h"
#include "foundation/storage/SimpleStorageManipulationSerialCommandMergingT.h"
#include "foundation/storage/SqliteDb.h"
#include "tests/foundation/storage/FaultVfs.h"
#include "tests/foundation/storage/StorageProcessorFixture.h"
#include "tests/support/CapturedCauses.h"

namespace storage_test {
namespace {

TEST_F(StorageProcessorTest, SingleStatementOnVerifiedTablesUsesNoSavepoint) {
  ASSERT_EQ(Run({"a1"}), S_OK);
  file_.ClearTrace();
  ASSERT_EQ(Run({"b1"}), S_OK);
  EXPECT_EQ(file_.TraceStartingWith("SAVEPOINT").size(), 0u);
  EXPECT_EQ(file_.TraceStartingWith("INSERT").size(), 1u);
}

TEST_F(StorageProcessorTest, TwoStatementsCommitOrRollBackAsOne) {
  ASSERT_EQ(Run({"a1"}), S_OK);
  file_.ClearTrace();
  ASSERT_EQ(Run({"b1", "b2"}), S_OK);
  EXPECT_EQ(file_.TraceStartingWith("SAVEPOINT"), std::vector<std::string>{"SAVEPOINT Transaction0"});
  EXPECT_EQ(file_.TraceStartingWith("RELEASE"), std::vector<std::string>{"RELEASE Transaction0"});

  file_.ClearTrace();
  // The second insert hits the key the first just wrote.
  EXPECT_EQ(Run({"c1", "c1"}), E_FAIL);
  EXPECT_EQ(Rows("c"), 0);
  EXPECT_EQ(file_.TraceStartingWith("ROLLBACK"), std::vector<std::string>{"ROLLBACK TO Transaction0"});
  EXPECT_EQ(file_.TraceStartingWith("RELEASE"), std::vector<std::string>{"RELEASE Transaction0"});
  EXPECT_EQ(Rows("b"), 2);
}

// AfterStatement stops the walk: 2 fails the command, and the delivery tells
// what the file holds (E_FAIL when the command's savepoint undid its work,
// success for a lone statement that had no savepoint to undo); any other
// answer keeps what ran and reports the statements it never reached.
TEST_F(StorageProcessorTest, AfterStatementAnswersReportWhatTheFileHolds) {
  class StoppingInsert : public InsertCommand {
   public:
    StoppingInsert(std::vector<std::string> keys, HRESULT* outcome, size_t at, DWORD answer)
        : InsertCommand(std::move(keys), outcome), at_(at), answer_(answer) {}
    DWORD AfterStatement(size_t position) override { return position == at_ ? answer_ : 0; }

   private:
    const size_t at_;
    const DWORD answer_;
  };
  ASSERT_EQ(Run({"warm"}), S_OK);
  struct Case {
    const char* label;
    std::vector<std::string> keys;
    size_t at;
    DWORD answer;
    HRESULT outcome;
    int64_t rows;
  } cases[] = {{"2 after the last of two: rolled back", {"a1", "a2"}, 1, 2, E_FAIL, 0},
               {"2 after a lone statement: nothing to undo", {"b1"}, 0, 2, S_OK, 1},
               {"1 after the first of two: stops and keeps it", {"c1", "c2"}, 0, 1, E_FAIL, 1}};
  for (const Case& c : cases) {
    HRESULT outcome = kPending;
    ASSERT_EQ(manager_->ExecuteCommand(std::make_unique<StoppingInsert>(c.keys, &outcome, c.at, c.answer)), S_OK) << c.label;
    ASSERT_TRUE(PumpUntil([&] { return outcome != kPending; })) << c.label;
    EXPECT_EQ(outcome, c.outcome) << c.label;
    EXPECT_EQ(Rows(c.keys[0].substr(0, 1)), c.rows) << c.label;
  }
}

// The first command on a fresh file fails and rolls back; the tables that
// verification made before it must stay.
TEST_F(StorageProcessorTest, FailingFirstCommandKeepsTheNewSchema) {
  EXPECT_EQ(Run({"a1", "a1"}), E_FAIL);
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM Module"), 12);
  EXPECT_EQ(Run({"b1"}), S_OK);
  EXPECT_EQ(Rows("b"), 1);
}

TEST_F(StorageProcessorTest, QueuedCommandsRunInBatchesOfAHundred) {
  ASSERT_EQ(Run({"warm"}), S_OK);
  HRESULT* blocker = Post({"gate"}, &gate_);
  ASSERT_TRUE(WaitForGate());
  std::vector<HRESULT*> slots;
  for (int i = 0; i < 250; ++i) slots.push_back(Post({"k" + std::to_string(i)}));
  file_.ClearTrace();
  gate_.Set();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(*blocker, S_OK);
  for (HRESULT* slot : slots) ASSERT_EQ(*slot, S_OK);

  // Count the inserts inside each batch savepoint.
  std::vector<int> batches;
  int inside = -1;
  for (const std::string& line : file_.Trace()) {
    if (line.rfind("SAVEPOINT Transaction", 0) == 0 && line != "SAVEPOINT Transaction0") inside = 0;
    if (line.rfind("INSERT", 0) == 0 && inside >= 0) ++inside;
    if (line.rfind("RELEASE Transaction", 0) == 0 && line != "RELEASE Transaction0") {
      batches.push_back(inside);
      inside = -1;
    }
  }
  EXPECT_EQ(batches, (std::vector<int>{100, 100, 50}));
  EXPECT_TRUE(sqlite3_get_autocommit(file_.Handle()));
  EXPECT_EQ(file_.QueryInt("SELECT COUNT(*) FROM Configuration"), 252);
}

// Every write queued before the stop is stored at the stop, in batches as
// ever, and nothing is reported left.
TEST_F(StorageProcessorTest, StopStoresEveryQueuedWrite) {
  ASSERT_NO_FATAL_FAILURE(StopWithQueuedWrites(500, CStorageSerialCommandProcessor::kStopDrainMs));
  EXPECT_EQ(Rows("q%"), 500);
  EXPECT_EQ(Rows("h"), 1);
  EXPECT_EQ(processor_->GetUnstoredCause(), "");
}

// A stop wait that runs out leaves writes unstored, and the processor says so.
TEST_F(StorageProcessorTest, StopWaitThatRunsOutReportsTheWritesLeft) {
  ASSERT_NO_FATAL_FAILURE(StopWithQueuedWrites(500, 0));
  EXPECT_LT(Rows("q%"), 500);
  EXPECT_NE(processor_->GetUnstoredCause().find("still queued"), std::string::npos) << processor_->GetUnstoredCause();
}

TEST_F(StorageProcessorTest, FailedVerificationEndsTheWorker) {
  manager_.reset();
  // Rows that cannot move into a rebuilt table fail verification.
  file_.Exec("CREATE TABLE Configuration(KeyName NVARCHAR, ValueBigint TEXT, ValueString NVARCHAR)");
  file_.Exec("INSERT INTO Configuration VALUES('x', 1, ''), ('x', 2, '')");
  SetUp();
  HRESULT* slot = Post({"a1"});
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(*slot, kPending);  // went to the error channel: no callback
  EXPECT_TRUE(statements_.HasVerificationFailed());
  HRESULT later = kPending;
  EXPECT_TRUE(FAILED(manager_->ExecuteCommand(std::make_unique<InsertCommand>(std::vector<std::string>{"b1"}, &later))));
  EXPECT_EQ(later, kPending);
}

// An absorbed command that stayed queued hears what its absorber reported.
inline constexpr GUID MERGING_INSERT_COMMAND_GUID = tessary::platform::MakeGuid("{3C1B2A4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D}");

class MergingInsert
    : public CSimpleStorageManipulationSerialCommandMergingT<MergingInsert, MERGING_INSERT_COMMAND_GUID> {
 public:
  MergingInsert(const std::string& key, HRESULT* outcome) : outcome_(outcome) {
    auto parameter = std::make_unique<CStorageStatementParameter>(204);
    parameter->Values().SetString(0, std::u16string(key.begin(), key.end()));
    parameter->Values().SetInt64(1, 1);
    parameter->Values().SetString(2, u"");
    AppendStatementParameter(std::move(parameter));
  }
  DWORD GetFlags() const override { return COMMAND_FLAG_MERGE_ANYWHERE; }

 protected:
  void OnComplete(HRESULT result) override { *outcome_ = result; }

 private:
  HRESULT* const outcome_;
};

TEST_F(StorageProcessorTest, AbsorbedCommandReportsTheAbsorbersOutcome) {
  ASSERT_EQ(Run({"dup"}), S_OK);
  Post({"gate"}, &gate_);
  ASSERT_TRUE(WaitForGate());
  HRESULT absorber = kPending;
  HRESULT absorbed = kPending;
  ASSERT_EQ(manager_->ExecuteCommand(std::make_unique<MergingInsert>("dup", &absorber)), S_OK);
  ASSERT_EQ(manager_->ExecuteCommand(std::make_unique<MergingInsert>("other1", &absorbed)), E_PENDING);
  gate_.Set();
  ASSERT_TRUE(PumpUntil([&] { return absorbed != kPending; }));
  EXPECT_EQ(absorber, E_FAIL);
  EXPECT_EQ(absorbed, E_FAIL);
  EXPECT_EQ(Rows("other"), 0);
}

// A command that leaves a transaction open behind it (as a savepoint that
// failed to close would): its work is rolled back and reported, and nothing
// after it nests into that transaction.
TEST_F(StorageProcessorTest, TransactionLeftOpenIsRolledBackAndReported) {
  ASSERT_EQ(Run({"warm"}), S_OK);
  class StrayInsert : public InsertCommand {
   public:
    using InsertCommand::InsertCommand;
    BOOL Execute() override {
      QzCommon::CSqliteDb(GetStatementMgr()->GetConnection()).Exec(u"BEGIN");
      return InsertCommand::Execute();
    }
  };
  HRESULT stray = kPending;
  ASSERT_EQ(manager_->ExecuteCommand(std::make_unique<StrayInsert>(std::vector<std::string>{"a1"}, &stray)), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return stray != kPending; }));
  EXPECT_EQ(stray, E_FAIL);
  EXPECT_TRUE(sqlite3_get_autocommit(file_.Handle()));
  EXPECT_TRUE(processor_->IsTransactionStateKnown());
  EXPECT_EQ(Run({"b1"}), S_OK);
  file_.Reopen();
  EXPECT_EQ(Rows("a"), 0);
  EXPECT_EQ(Rows("b"), 1);
}

// A command's savepoint lost inside a batch takes the batch's earlier work
// with it: the commands that did that work must not have heard success.
TEST_F(StorageProcessorTest, BatchGivenUpForALostSavepointFailsEveryCommandInIt) {
  ASSERT_EQ(Run({"warm"}), S_OK);
  Post({"gate"}, &gate_);
  ASSERT_TRUE(WaitForGate());
  HRESULT* earlier = Post({"a1"});
  HRESULT lost = kPending;
  ASSERT_EQ(manager_->ExecuteCommand(std::make_unique<LosingInsert>(std::vector<std::string>{"a2"}, &lost)), S_OK);
  gate_.Set();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(*earlier, E_FAIL);
  EXPECT_EQ(lost, E_FAIL);
  EXPECT_EQ(processor_->GetLostBatchCount(), 1);
  EXPECT_TRUE(sqlite3_get_autocommit(file_.Handle()));
  EXPECT_EQ(Rows("a"), 0);
}

class StorageProcessorFaultTest : public StorageProcessorTest {
 protected:
  StorageProcessorFaultTest() : StorageProcessorTest((tessary::test::FaultVfs::Register(), tessary::test::FaultVfs::kName)) {}
  void TearDown() override {
    tessary::test::FaultVfs::Disarm();
    StorageProcessorTest::TearDown();
  }
};

// The disk fills while a batch is being committed: the batch is given up and
// reported by each of its commands, never left open for the next batch to
// nest into.
TEST_F(StorageProcessorFaultTest, FailedBatchReleaseIsRolledBackAndReported) {
  tessary::test::CapturedCauses causes;
  ASSERT_EQ(Run({"warm"}), S_OK);
  Post({"gate"}, &gate_);
  ASSERT_TRUE(WaitForGate());
  HRESULT* first = Post({"a1"});
  // The last command of the batch arms the fault before the batch release.
  HRESULT last = kPending;
  class ArmingInsert : public InsertCommand {
   public:
    using InsertCommand::InsertCommand;
    BOOL Execute() override {
      BOOL ok = InsertCommand::Execute();
      tessary::test::FaultVfs::Arm(SQLITE_FULL);
      return ok;
    }
  };
  ASSERT_EQ(manager_->ExecuteCommand(std::make_unique<ArmingInsert>(std::vector<std::string>{"a2"}, &last)), S_OK);
  gate_.Set();
  ASSERT_TRUE(PumpUntil([&] { return last != kPending; }));
  EXPECT_GT(tessary::test::FaultVfs::FailureCount(), 0);
  tessary::test::FaultVfs::Disarm();
  // Every command of the lost batch hears it, not only the one that closed it.
  EXPECT_EQ(*first, E_FAIL);
  EXPECT_EQ(last, E_FAIL);
  EXPECT_EQ(processor_->GetLostBatchCount(), 1);
  // The commands hear only E_FAIL; SQLite's answer to the release is kept.
  EXPECT_NE(causes.Text().find("batch release failed: SQLite error 13 "), std::string::npos) << causes.Text();
  EXPECT_TRUE(processor_->IsTransactionStateKnown());
  EXPECT_TRUE(sqlite3_get_autocommit(file_.Handle()));
  EXPECT_EQ(Rows("a"), 0);

  // Work after the fault is stored normally.
  EXPECT_EQ(Run({"b1"}), S_OK);
  file_.Reopen();
  EXPECT_EQ(Rows("b"), 1);
}

// An I/O error inside a lone command leaves nothing open behind it.
TEST_F(StorageProcessorFaultTest, WriteErrorOutsideABatchFailsOnlyThatCommand) {
  ASSERT_EQ(Run({"warm"}), S_OK);
  tessary::test::FaultVfs::Arm(SQLITE_IOERR_WRITE);
  EXPECT_EQ(Run({"a1", "a2"}), E_FAIL);
  tessary::test::FaultVfs::Disarm();
  EXPECT_TRUE(sqlite3_get_autocommit(file_.Handle()));
  EXPECT_EQ(Run({"b1"}), S_OK);
  EXPECT_EQ(Rows("a"), 0);
  EXPECT_EQ(Rows("b"), 1);
}

}  // namespace
}  // namespace storage_test
