#pragma once

// The storage step of a batch destroy. Init checks each task of the batch
// list (sub-tasks before their group), announces its end, marks it under
// destruction (status 11), deletes its engine task and gives it a remover;
// on the storage worker the path statements read what the loaded objects
// could not give and one delete per table removes the batch's rows, all in
// the command's savepoint. At delivery:
//
//  1. The delete committed: the removers go to a
//     CTaskMgrBatchRemoveTaskFileCommand, which removes the files.
//  2. The delete rolled back: no file is touched; each task gets its status
//     back and is reported with the failure, and the batch completes with it.
//
// A group is destroyed only when each of its sub-tasks is idle or is being
// destroyed by the same batch; otherwise it is reported active, so no
// sub-task is left with a group that is gone.
//
// Threads: made, initialised and delivered on the owning thread;
// AfterStatement on the storage worker, which only reads the remover map
// and writes the removers it names.

#include <vector>

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "platform/com/ComPtr.h"
#include "taskmgr/destroy/CBatchDestroyReport.h"
#include "taskmgr/destroy/DestroyTaskProcessorMap.h"

namespace QzTessary {

inline constexpr GUID TASKMGR_BATCH_DESTROY_TASK_COMMAND_GUID =
    tessary::platform::MakeGuid("{772A32A1-0189-4AE1-A51C-2B57A7747691}");

class CTaskBasic;
class CTaskMgr;

class CTaskMgrBatchDestroyTaskCommand final
    : public QzGlobal::CCommandShimT<QzGlobal::CSimpleStorageStatementSerialCommand,
                                     TASKMGR_BATCH_DESTROY_TASK_COMMAND_GUID> {
 public:
  explicit CTaskMgrBatchDestroyTaskCommand(CBatchDestroyReport report);
  ~CTaskMgrBatchDestroyTaskCommand() override;

  // Walks the batch in order. false when nothing is left to store: every
  // task was reported already and the batch has completed; the command must
  // not be posted. Looks up each group's sub-tasks in the task cache:
  // O(number of cached tasks) per group.
  bool Init(CTaskMgr* taskMgr, const std::vector<tessary::platform::ComPtr<CTaskBasic>>& tasks,
            ETaskFileDeleteOperation operation);

  DWORD AfterStatement(size_t position) override;
  // After an Init that answered true, when the command could not be posted:
  // the tasks come back as they were, reported with E_FAIL.
  void OnNotPosted() { RestoreAfterFailedDelete(E_FAIL); }

 protected:
  void OnComplete(HRESULT result) override;

 private:
  // Whether the task may be destroyed now; reports it when not.
  bool Admit(CTaskBasic* task);
  void Prepare(CTaskBasic* task);
  // The rows are still there: the tasks come back as they were.
  void RestoreAfterFailedDelete(HRESULT result);
  void AppendParameters();

  // Owning thread only.
  CTaskMgr* taskMgr_ = nullptr;
  ETaskFileDeleteOperation operation_ = TFDO_Delete;
  CBatchDestroyReport report_;
  // Filled by Init, read by the storage worker, handed over at delivery.
  DestroyTaskProcessorMap removers_;
  // Filled by Init: task ids per table, and per path statement.
  struct IdLists {
    std::vector<uint64_t> taskBase, p2sp, bt, emule, group, magnet;
    std::vector<uint64_t> p2spPaths, btPaths, emulePaths;
  } ids_;
};

}  // namespace QzTessary
