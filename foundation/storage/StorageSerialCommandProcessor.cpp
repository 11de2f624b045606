#include "foundation/storage/StorageSerialCommandProcessor.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "foundation/storage/SqliteDb.h"
#include "foundation/storage/StorageSerialCommand.h"
#include "foundation/storage/StorageStatementMgr.h"
#include "platform/log/DiagnosticLog.h"

namespace QzGlobal {

CStorageSerialCommandProcessor::CStorageSerialCommandProcessor(CCommandMgr* manager, CStorageStatementMgr* statements)
    : CSerialCommandProcessor(manager, &STORAGE_SERIAL_COMMAND_GUID),
      statements_(statements),
      batchNumber_(statements != nullptr ? statements->NewTransactionId() : 0) {
  SetStopWaitMs(kStopDrainMs);
}

CStorageSerialCommandProcessor::~CStorageSerialCommandProcessor() {
  if (statements_ != nullptr) statements_->FreeTransactionId(batchNumber_);
}

void CStorageSerialCommandProcessor::SetStateUnknown(bool unknown) {
  stateUnknown_ = unknown;
  statements_->SetWritesRefused(unknown ? TRUE : FALSE);
}

void CStorageSerialCommandProcessor::BeforeExecute(CSerialCommand* command, size_t remaining) {
  if (statements_ == nullptr) return;
  if (stateUnknown_) CheckTransactionState(nullptr);
  // Outside every savepoint: see contract 2.
  if (statements_->GetVerificationState() == CStorageStatementMgr::kNotVerified) statements_->VerifyTablesOnce();
  if (!kept_.empty()) StoreKept();
  // Nothing opens a batch while writes wait: the command is passed over.
  if (!kept_.empty()) return;
  auto* storage = dynamic_cast<CStorageSerialCommand*>(command);
  if (storage != nullptr && storage->IsTransactionCommand()) {
    if (batchOpen_) ReleaseBatch(nullptr);
    return;
  }
  if (!batchOpen_ && remaining > 0 && clientDepth_ == 0 && !stateUnknown_ &&
      statements_->GetVerificationState() == CStorageStatementMgr::kVerified)
    OpenBatch();
}

void CStorageSerialCommandProcessor::OpenBatch() {
  runCount_ = 0;
  batchOpen_ = QzCommon::CSqliteDb(statements_->GetConnection()).Savepoint(batchNumber_) != FALSE;
}

void CStorageSerialCommandProcessor::AfterExecute(CSerialCommand* command, BOOL ran, size_t remaining) {
  if (statements_ == nullptr) return;
  auto* storage = dynamic_cast<CStorageSerialCommand*>(command);
  if (ran) {
    ++runCount_;
    if (storage != nullptr) clientDepth_ = std::max(0, clientDepth_ + storage->GetTransactionDepthChange());
  }
  if (batchOpen_ && (remaining == 0 || runCount_ >= kBatchLimit)) ReleaseBatch(storage);
  CheckTransactionState(storage);
}

BOOL CStorageSerialCommandProcessor::PassesOver(const CSerialCommand& command) const {
  return !kept_.empty() && dynamic_cast<const CStorageSerialCommand*>(&command) != nullptr ? TRUE : FALSE;
}

BOOL CStorageSerialCommandProcessor::KeepInstead(CSerialCommand* command, BOOL stopping) {
  // No answer is delivered after the stop: a later write waits with the
  // kept ones for the stop's last attempts rather than being dropped.
  if (kept_.empty() || !stopping) return FALSE;
  auto* storage = dynamic_cast<CStorageSerialCommand*>(command);
  if (storage != nullptr && storage->IsReadOnly()) return FALSE;
  // Counted before it leaves the queue, so it is never seen in neither.
  keptCount_ = kept_.size() + 1;
  Keep(TakeCurrentCommand());
  return TRUE;
}

void CStorageSerialCommandProcessor::DeliverResult(CSerialCommand* command) {
  auto* storage = dynamic_cast<CStorageSerialCommand*>(command);
  const bool read = storage != nullptr && storage->IsReadOnly();
  if (command == std::exchange(keepOnDelivery_, nullptr) && !read) {
    keptCount_ = kept_.size() + 1;
    for (auto& taken : TakeUndeliveredCommands(1)) Keep(std::move(taken));
    return;
  }
  // Passed over (or a read of the lost batch) while earlier writes wait: its
  // answer must not read as if all before it were stored.
  if (!kept_.empty() && storage != nullptr) storage->MarkStatementsFailed();
  held_.push_back(command);
  if (!batchOpen_) CloseBatch(true);
}

DWORD CStorageSerialCommandProcessor::GetIdleWaitMs() const { return kept_.empty() ? INFINITE : kRetryIntervalMs; }

void CStorageSerialCommandProcessor::OnIdle() {
  if (!kept_.empty()) StoreKept();
}

void CStorageSerialCommandProcessor::Keep(std::unique_ptr<CSerialCommand> command) {
  if (command == nullptr) return;
  if (kept_.empty()) ++unstoredEpisodes_;
  kept_.push_back(std::move(command));
}

bool CStorageSerialCommandProcessor::StoreKept() {
  QzCommon::CSqliteDb db(statements_->GetConnection());
  if (stateUnknown_ || clientDepth_ > 0 || !db.IsAutocommit()) return false;
  OpenBatch();
  if (!batchOpen_) return false;
  storingKept_ = true;
  for (size_t i = 0; i < kept_.size() && batchOpen_; ++i) {
    kept_[i]->Execute();
    if (auto* storage = dynamic_cast<CStorageSerialCommand*>(kept_[i].get()))
      clientDepth_ = std::max(0, clientDepth_ + storage->GetTransactionDepthChange());
  }
  storingKept_ = false;
  bool stored = batchOpen_ && db.Release(batchNumber_) != FALSE;
  batchOpen_ = false;
  if (!stored) {
    // Nothing else was open when it began: all of it goes.
    if (!RollbackEverything()) SetStateUnknown(true);
    clientDepth_ = 0;
    return false;
  }
  // Posted before the count drops, so the owning thread never sees the
  // processor idle with their results still on the way.
  for (auto& command : std::exchange(kept_, {})) DeliverKept(std::move(command));
  keptCount_ = 0;
  return true;
}

void CStorageSerialCommandProcessor::Stop() {
  CSerialCommandProcessor::Stop();
  // A worker let go may still hold them.
  if (WorkerDetached()) return;
  unstoredAtStop_ = kept_.size();
  kept_.clear();
  keptCount_ = 0;
}

void CStorageSerialCommandProcessor::OnWorkerEnd(BOOL failed) {
  if (statements_ == nullptr) return;
  if (batchOpen_) ReleaseBatch(nullptr);
  // At the stop, until the stop wait runs out (the abort flag); a worker that
  // ends on a failure tries once, so its error is not held up.
  bool stored = kept_.empty() || StoreKept();
  while (!stored && !failed && !IsAborting()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryIntervalMs / 10));
    stored = StoreKept();
  }
  // A client transaction still open has lost its commit (passed over at the
  // stop): only that commit could have kept its work.
  if (clientDepth_ > 0) {
    clientDepth_ = 0;
    if (!RollbackEverything()) SetStateUnknown(true);
  }
}

BOOL CStorageSerialCommandProcessor::RunsAtStop(const CSerialCommand& command) const {
  auto* storage = dynamic_cast<const CStorageSerialCommand*>(&command);
  if (storage != nullptr && !storage->IsReadOnly()) return TRUE;
  return CSerialCommandProcessor::RunsAtStop(command);
}

std::string CStorageSerialCommandProcessor::GetUnstoredCause() const {
  if (WorkerDetached()) return "the storage worker did not end within the stop wait; its writes may be lost";
  if (unstoredAtStop_ > 0)
    return std::to_string(unstoredAtStop_) + " storage commands that write could not be stored (see the lost batches)";
  if (GetLeftUnrunAtStop() > 0)
    return std::to_string(GetLeftUnrunAtStop()) + " storage commands that write were still queued when the stop wait ran out";
  return {};
}

void CStorageSerialCommandProcessor::ReleaseBatch(CStorageSerialCommand* closing) {
  QzCommon::CSqliteDb db(statements_->GetConnection());
  bool kept = db.Release(batchNumber_) != FALSE;
  std::string cause;
  if (!kept) {
    sqlite3* connection = statements_->GetConnection();
    cause = "batch release failed: SQLite error " + std::to_string(sqlite3_extended_errcode(connection)) + " (" +
            sqlite3_errmsg(connection) + ")";
    // A commit that failed on I/O cannot be trusted when retried (SQLite may
    // answer OK over a rolled-back pager): the batch is given up instead, and
    // never left open.
    if (!db.IsAutocommit() && !db.RollbackTo(batchNumber_) && !RollbackEverything()) SetStateUnknown(true);
  }
  CloseBatch(kept, cause, closing);
}

void CStorageSerialCommandProcessor::CloseBatch(bool kept, std::string_view lostCause, CSerialCommand* running) {
  batchOpen_ = false;
  // A batch of kept writes is given up by StoreKept itself.
  if (storingKept_) return;
  if (!kept) {
    ++lostBatches_;
    tessary::platform::LogCause(std::string(lostCause) + "; the batch of " +
                                std::to_string(held_.size() + (running != nullptr ? 1 : 0)) +
                                " commands is kept to be stored again");
    keepOnDelivery_ = running;
    keptCount_ = kept_.size() + held_.size();
    // The held ones are the newest awaiting delivery, none of them posted.
    for (auto& command : TakeUndeliveredCommands(held_.size())) {
      auto* storage = dynamic_cast<CStorageSerialCommand*>(command.get());
      if (storage == nullptr || !storage->IsReadOnly()) {
        Keep(std::move(command));
        continue;
      }
      storage->MarkStatementsFailed();
      DeliverKept(std::move(command));
    }
    keptCount_ = kept_.size();
    held_.clear();
    return;
  }
  for (CSerialCommand* command : held_) PostResult(command, S_OK);
  held_.clear();
}

BOOL CStorageSerialCommandProcessor::RollbackEverything() {
  QzCommon::CSqliteDb db(statements_->GetConnection());
  if (db.IsAutocommit()) return TRUE;
  db.Exec(u"ROLLBACK");
  return db.IsAutocommit();
}

void CStorageSerialCommandProcessor::CheckTransactionState(CStorageSerialCommand* current) {
  QzCommon::CSqliteDb db(statements_->GetConnection());
  bool expectAutocommit = !batchOpen_ && clientDepth_ == 0;
  bool autocommit = db.IsAutocommit() != FALSE;
  if (expectAutocommit && !autocommit) {
    // Left open by a savepoint that failed to close: nothing in it was
    // meant to be kept.
    SetStateUnknown(!RollbackEverything());
    if (current != nullptr) current->MarkStatementsFailed();
    return;
  }
  if (!expectAutocommit && autocommit) {
    // SQLite ended the transaction itself: the batch and any client
    // savepoints are gone.
    if (batchOpen_) CloseBatch(false, "SQLite ended the batch's transaction itself", current);
    clientDepth_ = 0;
    if (current != nullptr) current->MarkStatementsFailed();
  }
  // Known again only once nothing is open that the worker cannot vouch for.
  if (stateUnknown_ && expectAutocommit && autocommit) SetStateUnknown(false);
}

void CStorageSerialCommandProcessor::OnSavepointLost(CStorageSerialCommand* command) {
  command->MarkStatementsFailed();
  if (batchOpen_) {
    // The command's half-undone work sits inside the batch: give the batch
    // up rather than commit it.
    QzCommon::CSqliteDb db(statements_->GetConnection());
    if (!db.RollbackTo(batchNumber_) && !RollbackEverything()) SetStateUnknown(true);
    CloseBatch(false, "a command's savepoint inside the batch could not be closed", command);
  } else if (clientDepth_ > 0) {
    SetStateUnknown(true);
  }
  // Outside any savepoint the check after the command rolls back what is left.
}

}  // namespace QzGlobal
