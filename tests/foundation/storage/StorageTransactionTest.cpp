#include <gtest/gtest.h>
#include <sqlite3.h>

#include "foundation/storage/StorageTransaction.h"
#include "platform/com/ComModule.h"
#include "platform/com/ComPtr.h"
#include "tests/foundation/storage/StorageProcessorFixture.h"

namespace storage_test {
namespace {

using QzTessary::CStorageTransaction;
using tessary::platform::ComPtr;

class StorageTransactionTest : public StorageProcessorTest {
 protected:
  ComPtr<IStorageTransaction> NewTransaction() {
    IStorageTransaction* raw = nullptr;
    EXPECT_EQ(CStorageTransaction::CreateInstance(manager_.get(), &statements_, &raw), S_OK);
    ComPtr<IStorageTransaction> transaction;
    transaction.Attach(raw);
    return transaction;
  }
  HRESULT LastResult(IStorageTransaction* transaction) {
    void* self = nullptr;
    transaction->QueryInterface(GUID_NULL, &self);
    return static_cast<CStorageTransaction*>(self)->GetLastResult();
  }
};

TEST_F(StorageTransactionTest, StateRules) {
  ComPtr<IStorageTransaction> transaction = NewTransaction();
  EXPECT_EQ(transaction->IsBegun(), S_FALSE);
  EXPECT_EQ(transaction->Commit(), E_FAIL);
  EXPECT_EQ(transaction->Rollback(), E_FAIL);
  EXPECT_EQ(transaction->Begin(), S_OK);
  EXPECT_EQ(transaction->IsBegun(), S_OK);
  EXPECT_EQ(transaction->Begin(), E_FAIL);
  EXPECT_EQ(transaction->Commit(), S_OK);
  EXPECT_EQ(transaction->IsBegun(), S_FALSE);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(LastResult(transaction.Get()), S_OK);

  IStorageTransaction* held = transaction.Get();
  EXPECT_EQ(CStorageTransaction::CreateInstance(manager_.get(), &statements_, &held), E_INVALIDARG);
  IStorageTransaction* none = nullptr;
  EXPECT_EQ(CStorageTransaction::CreateInstance(nullptr, &statements_, &none), E_INVALIDARG);
}

// Other commands keep the queue busy around the transaction, so the worker
// batches them, and the queue runs dry (ending a batch) before the rollback
// arrives: no batch release may commit the client's savepoint.
TEST_F(StorageTransactionTest, RollbackUndoesItsWorkWhileOtherCommandsAreQueued) {
  ASSERT_EQ(Run({"warm"}), S_OK);
  ComPtr<IStorageTransaction> transaction = NewTransaction();
  Post({"gate"}, &gate_);
  ASSERT_TRUE(WaitForGate());
  HRESULT* before = Post({"x1"});
  ASSERT_EQ(transaction->Begin(), S_OK);
  HRESULT* inside = Post({"a1", "a2"});
  HRESULT* alsoInside = Post({"a3"});
  gate_.Set();
  ASSERT_TRUE(PumpUntil([&] { return *alsoInside != kPending; }));
  ASSERT_EQ(transaction->Rollback(), S_OK);
  HRESULT* after = Post({"y1"});
  ASSERT_TRUE(PumpUntilIdle());
  for (HRESULT* slot : {before, inside, alsoInside, after}) EXPECT_EQ(*slot, S_OK);
  EXPECT_EQ(LastResult(transaction.Get()), S_OK);
  EXPECT_TRUE(sqlite3_get_autocommit(file_.Handle()));
  EXPECT_EQ(Rows("a"), 0);
  EXPECT_EQ(Rows("x"), 1);
  EXPECT_EQ(Rows("y"), 1);
}

TEST_F(StorageTransactionTest, CommitKeepsItsWorkAndLastReleaseCommits) {
  ASSERT_EQ(Run({"warm"}), S_OK);
  {
    ComPtr<IStorageTransaction> transaction = NewTransaction();
    ASSERT_EQ(transaction->Begin(), S_OK);
    Post({"a1"});
  }  // released while begun
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(sqlite3_get_autocommit(file_.Handle()));
  file_.Reopen();
  EXPECT_EQ(Rows("a"), 1);
}

TEST_F(StorageTransactionTest, TwoTransactionsNestInRunOrder) {
  ASSERT_EQ(Run({"warm"}), S_OK);
  ComPtr<IStorageTransaction> outer = NewTransaction();
  ComPtr<IStorageTransaction> inner = NewTransaction();
  file_.ClearTrace();
  ASSERT_EQ(outer->Begin(), S_OK);
  ASSERT_EQ(inner->Begin(), S_OK);
  Post({"a1"});
  ASSERT_EQ(inner->Rollback(), S_OK);
  Post({"b1"});
  ASSERT_EQ(outer->Commit(), S_OK);
  ASSERT_TRUE(PumpUntilIdle());
  std::vector<std::string> savepoints = file_.TraceStartingWith("SAVEPOINT");
  ASSERT_EQ(savepoints.size(), 2u);
  EXPECT_NE(savepoints[0], savepoints[1]);
  EXPECT_EQ(file_.TraceStartingWith("ROLLBACK TO")[0], "ROLLBACK TO " + savepoints[1].substr(10));
  EXPECT_EQ(Rows("a"), 0);
  EXPECT_EQ(Rows("b"), 1);
}

// A command whose own savepoint cannot be closed inside a client transaction
// leaves work nobody can vouch for: writes are refused, the client's commit
// rolls back and reports it, and writing works again afterwards.
TEST_F(StorageTransactionTest, DamagedClientTransactionIsNeverCommitted) {
  ASSERT_EQ(Run({"warm"}), S_OK);
  ComPtr<IStorageTransaction> transaction = NewTransaction();
  ASSERT_EQ(transaction->Begin(), S_OK);
  HRESULT lost = kPending;
  ASSERT_EQ(manager_->ExecuteCommand(std::make_unique<LosingInsert>(std::vector<std::string>{"a1"}, &lost)), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return lost != kPending; }));
  EXPECT_EQ(lost, E_FAIL);
  EXPECT_FALSE(processor_->IsTransactionStateKnown());
  EXPECT_EQ(Run({"a2"}), E_FAIL);  // refused
  ASSERT_EQ(transaction->Commit(), S_OK);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(LastResult(transaction.Get()), E_FAIL);
  EXPECT_TRUE(processor_->IsTransactionStateKnown());
  EXPECT_EQ(Run({"b1"}), S_OK);
  file_.Reopen();
  EXPECT_EQ(Rows("a"), 0);
  EXPECT_EQ(Rows("b"), 1);
}

// A savepoint the worker could not open is reported at delivery, and the
// object is free to begin again instead of holding a savepoint that is not
// there.
TEST_F(StorageTransactionTest, BeginRefusedOnTheWorkerIsReportedAndLeavesItFree) {
  class SetRefused : public InsertCommand {
   public:
    SetRefused(BOOL refused, HRESULT* outcome) : InsertCommand({}, outcome), refused_(refused) {}
    BOOL Execute() override {
      GetStatementMgr()->SetWritesRefused(refused_);
      return InsertCommand::Execute();
    }

   private:
    const BOOL refused_;
  };
  ASSERT_EQ(Run({"warm"}), S_OK);
  HRESULT refused = kPending;
  ASSERT_EQ(manager_->ExecuteCommand(std::make_unique<SetRefused>(TRUE, &refused)), S_OK);
  ComPtr<IStorageTransaction> transaction = NewTransaction();
  ASSERT_EQ(transaction->Begin(), S_OK);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(LastResult(transaction.Get()), E_FAIL);
  EXPECT_EQ(transaction->IsBegun(), S_FALSE);

  HRESULT allowed = kPending;
  ASSERT_EQ(manager_->ExecuteCommand(std::make_unique<SetRefused>(FALSE, &allowed)), S_OK);
  ASSERT_EQ(transaction->Begin(), S_OK);
  Post({"a1"});
  ASSERT_EQ(transaction->Rollback(), S_OK);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(LastResult(transaction.Get()), S_OK);
  EXPECT_EQ(Rows("a"), 0);
}

// A commit queued before the stop still runs at the stop: the transaction's
// work is kept. One that never came cannot keep it: the transaction is
// rolled back instead of staying open on the connection.
class StorageTransactionStopTest : public StorageTransactionTest, public testing::WithParamInterface<bool> {};

TEST_P(StorageTransactionStopTest, KeepsWhatAQueuedCommitKeepsAndRollsBackTheRest) {
  const bool committed = GetParam();
  ASSERT_EQ(Run({"warm"}), S_OK);
  ComPtr<IStorageTransaction> transaction = NewTransaction();
  ASSERT_EQ(transaction->Begin(), S_OK);
  ASSERT_EQ(Run({"a1"}), S_OK);
  Post({"h1"}, manager_->GetStopEvent());  // holds the worker until the stop
  ASSERT_TRUE(WaitForGate());
  if (committed) {
    ASSERT_EQ(transaction->Commit(), S_OK);
  }
  manager_->Stop();
  EXPECT_TRUE(sqlite3_get_autocommit(file_.Handle()));
  EXPECT_EQ(Rows("a"), committed ? 1 : 0);
  EXPECT_EQ(Rows("h"), committed ? 1 : 0);
  EXPECT_EQ(Rows("war"), 1);
}

INSTANTIATE_TEST_SUITE_P(Commit, StorageTransactionStopTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Queued" : "Missing"; });

// A command that no processor takes must not leave the object believing it
// has begun.
TEST_F(StorageTransactionTest, BeginThatCannotBePostedLeavesItFree) {
  ComPtr<IStorageTransaction> transaction = NewTransaction();
  manager_->Stop();
  EXPECT_TRUE(FAILED(transaction->Begin()));
  EXPECT_EQ(transaction->IsBegun(), S_FALSE);
  DWORD next = statements_.NewTransactionId();
  EXPECT_NE(next, 0u);
  statements_.FreeTransactionId(next);
}

}  // namespace
}  // namespace storage_test
