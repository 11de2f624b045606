/*
 * Walks one remover map twice, first to delete files and then at delivery to detach and report,
 * with a count of the removers run telling the second walk how far the first got.
 */
#include "taskmgr/destroy/CTaskMgrBatchRemoveTaskFileCommand.h"

#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

CTaskMgrBatchRemoveTaskFileCommand::CTaskMgrBatchRemoveTaskFileCommand(CTaskMgr* taskMgr,
                                                                       DestroyTaskProcessorMap removers,
                                                                       ETaskFileDeleteOperation operation,
                                                                       CBatchDestroyReport report)
    : taskMgr_(taskMgr), operation_(operation), removers_(std::move(removers)), report_(std::move(report)) {}

HRESULT CTaskMgrBatchRemoveTaskFileCommand::DoWork() {
  for (auto& [id, remover] : removers_) {
    tessary::platform::Event* abort = GetAbortEvent();
    if (abort != nullptr && abort->Wait(0) == WAIT_OBJECT_0) break;
    remover->RemoveFiles(operation_);
    ++removed_;
  }
  return S_OK;
}

HRESULT CTaskMgrBatchRemoveTaskFileCommand::OnResult(HRESULT result) {
  size_t position = 0;
  for (auto& [id, remover] : removers_) {
    remover->DetachFromTaskMgr(taskMgr_);
    // The map is unchanged between the walks, so positions below the count are the removers that
    // ran. With three removers and a stop after one, position 0 asks its remover, and 1 and 2 are
    // reported with 1 unasked.
    const bool gone = position++ < removed_ && remover->GetRemoveResult();
    report_.ItemDestroyed(remover->GetTask(), gone ? 0 : 1);
  }
  report_.CompleteWithFiles();
  return result;
}

}  // namespace QzTessary
