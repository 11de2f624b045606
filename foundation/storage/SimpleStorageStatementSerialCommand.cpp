#include "foundation/storage/SimpleStorageStatementSerialCommand.h"

#include "foundation/storage/SqliteDb.h"
#include "foundation/storage/StorageSerialCommandProcessor.h"
#include "foundation/storage/StorageStatementMgr.h"

namespace QzGlobal {

BOOL CSimpleStorageStatementSerialCommand::Execute() {
  CStorageStatementMgr* statements = GetStatementMgr();
  if (statements == nullptr) return FALSE;
  // The processor verifies before any savepoint opens; a command run some
  // other way verifies here, still before its own savepoint.
  if (statements->GetVerificationState() == CStorageStatementMgr::kNotVerified) statements->VerifyTablesOnce();
  if (statements->GetVerificationState() == CStorageStatementMgr::kVerificationFailed) return FALSE;

  QzCommon::CSqliteDb db(statements->GetConnection());
  bool own = GetStatementParameterCount() > 1 && db.Savepoint(0);
  DWORD status = 0;
  // AfterStatement may append parameters: the size is read at every step.
  for (size_t position = 0; position < GetStatementParameterCount(); ++position) {
    CStorageStatementParameter* parameter = GetStatementParameter(position);
    if (parameter == nullptr || !BeforeStatement(position)) continue;
    if (!statements->Execute(parameter)) {
      status = 2;
      break;
    }
    status = AfterStatement(position);
    if (status == 2 && own) {
      // The command called it a failure and its savepoint is rolled back
      // below: the delivery must not report the undone work as done.
      parameter->SetSucceeded(FALSE);
    }
    if (status != 0) break;
  }
  if (own) {
    BOOL closed = status == 2 ? db.RollbackTo(0) : db.Release(0);
    if (!closed) {
      if (CStorageSerialCommandProcessor* processor = GetStorageProcessor())
        processor->OnSavepointLost(this);
      else
        MarkStatementsFailed();
    }
  }
  return TRUE;
}

HRESULT CSimpleStorageStatementSerialCommand::Outcome() {
  if (IsMerged()) return absorberResult_;
  if (GetStatementParameterCount() == 0) return S_FALSE;
  for (size_t position = 0; position < GetStatementParameterCount(); ++position) {
    CStorageStatementParameter* parameter = GetStatementParameter(position);
    if (parameter == nullptr) return E_UNEXPECTED;
    if (!parameter->IsSucceeded() || !OnStatementResult(parameter)) return E_FAIL;
  }
  return S_OK;
}

HRESULT CSimpleStorageStatementSerialCommand::OnResult(HRESULT) {
  HRESULT result = Outcome();
  bool report = IsMerged() || result != S_OK || OnFinish(&result);
  // Commands absorbed by this one and still queued hear this outcome.
  for (CCommand* absorbed : AbsorbedCommands())
    if (auto* simple = dynamic_cast<CSimpleStorageStatementSerialCommand*>(absorbed)) simple->absorberResult_ = result;
  if (report) OnComplete(result);
  return result;
}

}  // namespace QzGlobal
