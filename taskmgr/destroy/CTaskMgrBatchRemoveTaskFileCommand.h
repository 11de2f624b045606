#pragma once

// The last step of a batch destroy, once the batch's rows are deleted: on a
// thread of its own every remover deletes its task's files; back on the
// owning thread each task is detached from the task manager and reported,
// in ascending task id, and the batch completes.
//
// A stop (the command's abort event) ends the removal at the next task: the
// tasks not reached keep their files and are reported with 1, as tasks
// whose files are still there.
//
// Threads: made and delivered on the owning thread; DoWork on the
// command's thread, the only one touching the removers meanwhile.

#include "foundation/command/SimpleSingleThreadFreeCommandT.h"
#include "taskmgr/destroy/CBatchDestroyReport.h"
#include "taskmgr/destroy/DestroyTaskProcessorMap.h"

namespace QzTessary {

inline constexpr GUID TASKMGR_BATCH_REMOVE_TASK_FILE_COMMAND_GUID =
    tessary::platform::MakeGuid("{F8570C18-162D-4AB2-86F6-6CCBB740F202}");

class CTaskMgr;

class CTaskMgrBatchRemoveTaskFileCommand final
    : public QzGlobal::CSimpleSingleThreadFreeCommandNoCallbackT<TASKMGR_BATCH_REMOVE_TASK_FILE_COMMAND_GUID> {
 public:
  CTaskMgrBatchRemoveTaskFileCommand(CTaskMgr* taskMgr, DestroyTaskProcessorMap removers,
                                     ETaskFileDeleteOperation operation, CBatchDestroyReport report);

  HRESULT DoWork() override;
  // Detaches and reports every task, then completes the batch.
  HRESULT OnResult(HRESULT result) override;

 private:
  CTaskMgr* const taskMgr_;
  const ETaskFileDeleteOperation operation_;
  // The command's thread during DoWork, the owning thread otherwise.
  DestroyTaskProcessorMap removers_;
  size_t removed_ = 0;
  // Owning thread only.
  CBatchDestroyReport report_;
};

}  // namespace QzTessary
