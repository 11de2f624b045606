#pragma once
// The storage serial processor: the one thread that runs SQL. Its worker
// wraps runs of queued storage commands in one batch savepoint, so a burst of
// small changes is written in one transaction.
//
// Threads: construction, destruction, posting and delivery on the owning
// thread; the hooks below and everything they call on the storage worker.
// The counters are atomic and may be read from any thread.
//
// Worker contract:
// 1. A change counts as saved once the transaction that holds it ends in
//    autocommit: at once for a command that ran outside any savepoint, when
//    its batch is released for one inside a batch, at the client's commit
//    for one inside a client transaction. A batch is released after the
//    command that leaves the queue empty (as seen when it was taken) or after
//    100 commands that ran; a batch never spans a wait for work. The results
//    of a batch's commands are held until the batch ends, so a command
//    inside a batch never reports success before its work is saved.
// 2. Table verification runs before the first command, outside every
//    savepoint, so no rollback can undo the schema it made.
// 3. A batch is never open while a client savepoint is: a transaction
//    command first ends the batch, and no batch opens while a client
//    savepoint is open, so a batch release can never commit a client's work.
// 4. A failed batch release is never retried (after an I/O error SQLite may
//    answer a retried commit with OK over work it dropped): the batch is
//    rolled back if it still stands, every command of it reports E_FAIL and
//    GetLostBatchCount grows; nothing is left open for the next batch to
//    nest into. A batch given up for any other reason (a command's savepoint
//    lost inside it, SQLite ending the transaction) reports the same way.
// 5. After every command the connection is checked against what the worker
//    holds open. A transaction SQLite rolled back on its own, or one left
//    open by a failed savepoint close, is rolled back and reported on the
//    command that ran; when the state cannot be brought back (a rollback
//    fails, or a client savepoint is damaged) writes are refused, and every
//    change fails, until a later check finds the connection back in a known
//    state.
// 6. Once the stop event is set, every storage command that writes still
//    runs, in queue order, within the stop wait (kStopDrainMs unless set);
//    only read-only ones and other commands without COMMAND_FLAG_RUN_AT_STOP
//    are passed over. The open batch is released as the worker ends, so what
//    was queued before the stop is saved, except work inside a client
//    transaction whose commit did not run: that transaction is rolled back.
//    The stop then deletes every command still queued or awaiting delivery
//    without delivering it (no callback runs); GetUnstoredCause says whether
//    writes were left unstored.

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/command/SerialCommandProcessor.h"

namespace QzGlobal {

class CStorageSerialCommand;
class CStorageStatementMgr;

class CStorageSerialCommandProcessor : public CSerialCommandProcessor {
 public:
  static constexpr int kBatchLimit = 100;
  static constexpr DWORD kStopDrainMs = 10000;

  CStorageSerialCommandProcessor(CCommandMgr* manager, CStorageStatementMgr* statements);
  ~CStorageSerialCommandProcessor() override;

  CStorageStatementMgr* GetStatementMgr() const { return statements_; }

  // Batches given up because their release failed. Any thread.
  LONG GetLostBatchCount() const { return lostBatches_.load(); }
  // FALSE while writes are refused (contract 5). Any thread.
  BOOL IsTransactionStateKnown() const { return stateUnknown_.load() ? FALSE : TRUE; }
  // Owning thread, after Stop: empty when every write queued before the stop
  // was stored, else why not.
  std::string GetUnstoredCause() const;

  // Storage worker: a command whose own savepoint could not be closed.
  void OnSavepointLost(CStorageSerialCommand* command);

 protected:
  void BeforeExecute(CSerialCommand* command, size_t remaining) override;
  void AfterExecute(CSerialCommand* command, BOOL ran, size_t remaining) override;
  // Holds the result while a batch is open (contract 1), else posts it.
  void DeliverResult(CSerialCommand* command) override;
  void OnWorkerEnd(BOOL failed) override;
  BOOL RunsAtStop(const CSerialCommand& command) const override;

 private:
  void OpenBatch();
  void ReleaseBatch(CStorageSerialCommand* closing);
  // Ends the batch and posts the results it held; when the batch was not
  // kept, its commands report failure and `lostCause` goes to the
  // diagnostic sink.
  void CloseBatch(bool kept, std::string_view lostCause = {});
  // Ends every transaction when none should be open; FALSE if that fails.
  BOOL RollbackEverything();
  void CheckTransactionState(CStorageSerialCommand* current);
  void SetStateUnknown(bool unknown);

  // Immutable after construction.
  CStorageStatementMgr* const statements_;
  const DWORD batchNumber_;

  // Storage worker only.
  bool batchOpen_ = false;
  int runCount_ = 0;
  int clientDepth_ = 0;
  // Finished commands whose results wait for the batch to end, in run order.
  std::vector<CSerialCommand*> held_;

  // Written by the worker, read anywhere.
  std::atomic<bool> stateUnknown_{false};
  std::atomic<LONG> lostBatches_{0};
};

}  // namespace QzGlobal
