#include "foundation/storage/StorageSerialCommandProcessor.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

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

void CStorageSerialCommandProcessor::DeliverResult(CSerialCommand* command) {
  held_.push_back(command);
  if (!batchOpen_) CloseBatch(true);
}

void CStorageSerialCommandProcessor::OnWorkerEnd(BOOL) {
  if (statements_ == nullptr) return;
  if (batchOpen_) ReleaseBatch(nullptr);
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
    if (closing != nullptr) closing->MarkStatementsFailed();
  }
  CloseBatch(kept, cause);
}

void CStorageSerialCommandProcessor::CloseBatch(bool kept, std::string_view lostCause) {
  batchOpen_ = false;
  if (!kept) {
    ++lostBatches_;
    tessary::platform::LogCause(std::string(lostCause) + "; the batch of " + std::to_string(held_.size()) +
                                " commands is lost");
  }
  for (CSerialCommand* command : held_) {
    auto* storage = dynamic_cast<CStorageSerialCommand*>(command);
    if (!kept && storage != nullptr) storage->MarkStatementsFailed();
    PostResult(command, S_OK);
  }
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
    if (batchOpen_) CloseBatch(false, "SQLite ended the batch's transaction itself");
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
    CloseBatch(false, "a command's savepoint inside the batch could not be closed");
  } else if (clientDepth_ > 0) {
    SetStateUnknown(true);
  }
  // Outside any savepoint the check after the command rolls back what is left.
}

}  // namespace QzGlobal
