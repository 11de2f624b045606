#include "foundation/storage/TransactionCommandT.h"

#include "foundation/storage/SqliteDb.h"
#include "foundation/storage/StorageSerialCommandProcessor.h"
#include "foundation/storage/StorageStatementMgr.h"

namespace QzTessary {

BOOL CTransactionCommandBase::Execute() {
  QzGlobal::CStorageStatementMgr* statements = GetStatementMgr();
  if (statements == nullptr) return TRUE;
  executed_ = true;
  QzCommon::CSqliteDb db(statements->GetConnection());
  bool ok = false;
  switch (action_) {
    case TransactionAction::kBegin:
      ok = !statements->AreWritesRefused() && db.Savepoint(id_);
      depthChange_ = ok ? 1 : 0;
      // Nothing will release a savepoint that never opened.
      if (!ok) statements->FreeTransactionId(id_);
      break;
    case TransactionAction::kCommit:
      // Work done while the state was unknown is not committed; a savepoint
      // that cannot be released is given up rather than left open.
      ok = !statements->AreWritesRefused() && db.Release(id_);
      if (ok || db.RollbackTo(id_)) depthChange_ = -1;
      statements->FreeTransactionId(id_);
      break;
    case TransactionAction::kRollback:
      ok = db.RollbackTo(id_);
      if (ok) depthChange_ = -1;
      statements->FreeTransactionId(id_);
      break;
  }
  result_ = ok ? S_OK : E_FAIL;
  return TRUE;
}

HRESULT CTransactionCommandBase::OnResult(HRESULT) {
  // Passed over at a stop: the id is given back here instead.
  if (!executed_ && GetStatementMgr() != nullptr) GetStatementMgr()->FreeTransactionId(id_);
  if (state_) {
    state_->lastResult = result_;
    // A failed begin leaves the object free to begin again.
    if (action_ == TransactionAction::kBegin && FAILED(result_) && state_->id == id_) {
      state_->id = 0;
      state_->begun = FALSE;
    }
  }
  return result_;
}

}  // namespace QzTessary
