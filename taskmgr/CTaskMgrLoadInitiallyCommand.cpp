/*
 * Moves the start-up rows from the storage statement to the sliced job. Init either finishes at
 * once or queues the statement, OnStatementResult takes the rows out of the sink, and OnComplete
 * passes them on with the result.
 */
#include "taskmgr/CTaskMgrLoadInitiallyCommand.h"

#include "foundation/storage/StorageStatementParameter.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

CTaskMgrLoadInitiallyCommand::CTaskMgrLoadInitiallyCommand(IUnknown* callback, ULONG cookie) : cookie_(cookie) {
  if (callback != nullptr) tessary::platform::ComPtr<IUnknown>(callback).QueryInterface(callback_);
}

HRESULT CTaskMgrLoadInitiallyCommand::Init(CTaskMgr* taskMgr) {
  taskMgr_ = taskMgr;
  if (taskMgr->IsLoadedInitially()) {
    // Only the job's finishing step is wanted, so a temporary job without rows runs it before Init
    // returns.
    CInitialLoadJob(taskMgr, {}, callback_, cookie_, S_OK).Finish();
    return S_FALSE;
  }
  auto parameter = std::make_unique<QzGlobal::CStorageStatementParameter>(kLoadAllTaskBasicStatement);
  // The sink is a member, so the command must outlive the statement's run.
  parameter->SetRowSink(&storedRows_);
  AppendStatementParameter(std::move(parameter));
  return S_OK;
}

BOOL CTaskMgrLoadInitiallyCommand::OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) {
  if (parameter->GetStatementId() == kLoadAllTaskBasicStatement) rows_ = storedRows_.Take();
  return TRUE;
}

void CTaskMgrLoadInitiallyCommand::OnComplete(HRESULT result) {
  // A failed statement hands over no rows: the job then only completes.
  taskMgr_->RunSliced(std::make_unique<CInitialLoadJob>(taskMgr_, std::move(rows_), callback_, cookie_, result));
}

}  // namespace QzTessary
