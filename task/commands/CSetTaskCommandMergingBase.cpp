/*
 * Merges writes for one task and runs them as a group. Merge marks the absorbed writes that a
 * newer one replaces; Execute later runs the absorber's own statements and then the absorbed
 * writes that still apply, and ran_ records which of them started. OnFinish uses those marks to
 * fold absorbed failures into the delivered result, which OnComplete logs when it is a failure.
 */
#include "task/commands/CSetTaskCommandMergingBase.h"

#include <string>

#include "foundation/command/CommandProcessor.h"
#include "foundation/storage/SqliteDb.h"
#include "foundation/storage/StorageSerialCommandProcessor.h"
#include "foundation/storage/StorageStatementMgr.h"
#include "platform/log/DiagnosticLog.h"
#include "platform/thread/Event.h"

namespace QzTessary {

namespace {
// Null for a command outside the family, which is how Merge refuses it. Absorbed commands have
// already passed this cast there, so later loops use the result directly.
CSetTaskCommandMergingBase* AsSetTaskCommand(QzGlobal::CCommand* command) {
  return dynamic_cast<CSetTaskCommandMergingBase*>(command);
}
}  // namespace

// The reference is taken before the pointer is moved away; moving a unique_ptr leaves the object
// at its address, so callers can bind values after the append.
QzGlobal::CStorageStatementParameter& CSetTaskCommandMergingBase::AddStatement(int32_t statementId) {
  auto parameter = std::make_unique<QzGlobal::CStorageStatementParameter>(statementId);
  QzGlobal::CStorageStatementParameter& added = *parameter;
  AppendStatementParameter(std::move(parameter));
  return added;
}

// A per-file write matches only on a real index: file 3 never replaces file 4, and -1 matches
// nothing, not even another -1.
bool CSetTaskCommandMergingBase::HasSameMergeKey(const CSetTaskCommandMergingBase& older) const {
  if (older.kind_ != kind_) return false;
  return !fileKeyed_ || (fileIndex_ != -1 && older.fileIndex_ == fileIndex_);
}

BOOL CSetTaskCommandMergingBase::Merge(QzGlobal::CCommand* command) {
  CSetTaskCommandMergingBase* newer = AsSetTaskCommand(command);
  if (newer == nullptr || IsMerged() || newer->taskId_ != taskId_) return FALSE;
  // Ordinary writes skip this step. Without the test a name and a save path, both of kind 0, would
  // count as the same kind and one would be lost.
  if (newer->ReplacesOlder()) {
    std::vector<QzGlobal::CCommand*> absorbed = GetAbsorbed();
    // Marking comes before the base merge, so the newer write is not compared with itself.
    for (auto older = absorbed.rbegin(); older != absorbed.rend(); ++older) {
      CSetTaskCommandMergingBase* write = AsSetTaskCommand(*older);
      if (newer->HasSameMergeKey(*write)) write->superseded_.store(true, std::memory_order_release);
    }
  }
  return CSimpleStorageManipulationSerialCommandMergingT::Merge(command);
}

BOOL CSetTaskCommandMergingBase::MustFollow(const QzGlobal::CCommand& held) const {
  // The family's own commands absorb this one; any other writer of the task
  // must keep its place ahead of it.
  if (dynamic_cast<const CSetTaskCommandMergingBase*>(&held) != nullptr) return FALSE;
  const auto* writer = dynamic_cast<const CTaskRowsWriter*>(&held);
  return writer != nullptr && writer->WritesRowsOf(taskId_);
}

// A wait of 0 only polls the event. Without a processor or a stop event the answer is false.
bool CSetTaskCommandMergingBase::IsStopping() const {
  tessary::platform::Event* stop = GetProcessor() != nullptr ? GetProcessor()->GetStopEvent() : nullptr;
  return stop != nullptr && stop->Wait(0) == WAIT_OBJECT_0;
}

BOOL CSetTaskCommandMergingBase::RunOwnStatements() {
  // Set before the statements run, so a write that fails part way still counts as having run.
  ran_ = true;
  return CSimpleStorageStatementSerialCommand::Execute();
}

BOOL CSetTaskCommandMergingBase::Execute() {
  std::vector<QzGlobal::CCommand*> absorbed = GetAbsorbed();
  QzGlobal::CStorageStatementMgr* statements = GetStatementMgr();
  if (absorbed.empty() || statements == nullptr) return RunOwnStatements();
  // Verification must not run inside the savepoint opened below.
  if (statements->GetVerificationState() == QzGlobal::CStorageStatementMgr::kNotVerified) statements->VerifyTablesOnce();
  // Nothing has run yet, so ran_ stays false for the whole group.
  if (statements->GetVerificationState() == QzGlobal::CStorageStatementMgr::kVerificationFailed) return FALSE;

  QzCommon::CSqliteDb db(statements->GetConnection());
  DWORD transaction = statements->NewTransactionId();
  const bool open = transaction != 0 && db.Savepoint(transaction);
  // The id is given back here and open stays false, so the block at the end does not free it a
  // second time.
  if (transaction != 0 && !open) {
    tessary::platform::LogCause("set-property savepoint failed; the merged writes run on their own");
    statements->FreeTransactionId(transaction);
  }

  BOOL usable = RunOwnStatements();
  for (QzGlobal::CCommand* command : absorbed) {
    CSetTaskCommandMergingBase* write = AsSetTaskCommand(command);
    // Suppose a name write absorbed status 1, status 2 and a description, and the stop event is
    // set: status 1 is superseded, status 2 runs because its flag is 0x40, and the description is
    // skipped. A FALSE from an earlier write skips all the rest. The event is polled anew for each
    // droppable write, so a stop can take effect in the middle of the loop.
    if (!usable || write->IsSuperseded() || (write->GetStopTimeFlag() == 0 && IsStopping())) continue;
    usable = write->RunOwnStatements();
  }

  // Released even when usable is FALSE, so the writes already made are kept.
  if (open) {
    if (!db.Release(transaction)) {
      tessary::platform::LogCause("set-property savepoint release failed");
      if (QzGlobal::CStorageSerialCommandProcessor* processor = GetStorageProcessor()) processor->OnSavepointLost(this);
      else MarkStatementsFailed();
    }
    statements->FreeTransactionId(transaction);
  }
  return usable;
}

bool CSetTaskCommandMergingBase::AnyStatementFailed() const {
  // A null parameter counts as a failure; a command with no parameters has none.
  for (size_t position = 0; position < GetStatementParameterCount(); ++position) {
    const QzGlobal::CStorageStatementParameter* parameter = GetStatementParameter(position);
    if (parameter == nullptr || !parameter->IsSucceeded()) return true;
  }
  return false;
}

BOOL CSetTaskCommandMergingBase::OnFinish(HRESULT* result) {
  for (QzGlobal::CCommand* command : GetAbsorbed()) {
    const CSetTaskCommandMergingBase* write = AsSetTaskCommand(command);
    // The ran_ test keeps skipped writes out of the result. The result is only ever changed to
    // E_FAIL here, so a failure already in it is not turned into success.
    if (write->ran_ && write->AnyStatementFailed()) *result = E_FAIL;
  }
  return TRUE;
}

void CSetTaskCommandMergingBase::OnComplete(HRESULT result) {
  // One id is enough for the whole group, because Merge accepts only writes of the same task.
  if (FAILED(result)) tessary::platform::LogCause("set-property write failed for task " + std::to_string(taskId_));
}

}  // namespace QzTessary
