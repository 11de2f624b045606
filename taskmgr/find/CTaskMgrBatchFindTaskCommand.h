#pragma once

// ITaskMgr::FindTaskAsync: one find statement over the stored tasks of the
// key set's kind, its rows matched against the keys on the storage worker.
// At delivery each matched task that the task manager knows, and that is in
// no other user's private category, is raised to the main level by a level
// load and reported with the key it matched; then Complete: S_OK, S_FALSE
// when nothing was reported, or the storage failure. Tasks the task manager
// does not hold are not found (they come with their category or group).
// Never merged with another command.
//
// Threads: made, initialised and delivered on the owning thread;
// AfterStatement on the storage worker, which only reads the keys and
// writes the match list.

#include <vector>

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "platform/com/ComPtr.h"
#include "taskmgr/ITaskMgrBatchFindTaskCallback.h"
#include "taskmgr/find/CFindTaskKeys.h"

namespace QzTessary {

inline constexpr GUID TASKMGR_BATCH_FIND_TASK_COMMAND_GUID =
    tessary::platform::MakeGuid("{2D6C0B1E-8E4F-4B5A-9C3D-71A0F5E2B846}");

class CTaskMgr;

class CTaskMgrBatchFindTaskCommand final
    : public QzGlobal::CCommandShimT<QzGlobal::CSimpleStorageStatementSerialCommand,
                                     TASKMGR_BATCH_FIND_TASK_COMMAND_GUID> {
 public:
  // A callback that does not answer ITaskMgrBatchFindTaskCallback leaves
  // the find without one.
  CTaskMgrBatchFindTaskCommand(CTaskMgr* taskMgr, CFindTaskKeys keys, ULONG classFilter, IUnknown* callback,
                               ULONG cookie);
  ~CTaskMgrBatchFindTaskCommand() override;

  BOOL IsReadOnly() const override { return TRUE; }
  DWORD AfterStatement(size_t position) override;

 protected:
  void OnComplete(HRESULT result) override;

 private:
  struct Match {
    uint64_t taskId;
    ULONG requestIndex;
  };

  void Complete(HRESULT result);

  // Owning thread only.
  CTaskMgr* const taskMgr_;
  tessary::platform::ComPtr<ITaskMgrBatchFindTaskCallback> callback_;
  const ULONG cookie_;
  // Read by the storage worker.
  const CFindTaskKeys keys_;
  // Written by the storage worker, read at delivery, in row order.
  std::vector<Match> matches_;
};

}  // namespace QzTessary
