#pragma once

// ITaskMgr::LoadTaskAsync: raises the given tasks to the main or the full
// level. Init sorts the tasks (CLoadPlan), reporting those already loaded at
// once; the load statements run in order on the storage worker; at delivery
// the rows go, untouched, to a CLevelLoadJob on the task manager's sliced
// work runner, which reports each raised task and then Complete. Never
// merged with another command.
//
// Threads: made, initialised and delivered on the owning thread; the
// statements run on the storage worker.

#include <memory>
#include <vector>

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "taskmgr/CLevelLoadJob.h"
#include "taskmgr/CLoadPlan.h"
#include "taskmgr/ITaskMgrLoadTaskCallback.h"

struct ITaskBasic;

namespace QzTessary {

inline constexpr GUID TASKMGR_LOAD_TASK_COMMAND_GUID =
    tessary::platform::MakeGuid("{3956C32B-552F-41C0-88FA-CE4B4CCD35CB}");

class CTaskMgr;

class CTaskMgrLoadTaskCommand final
    : public QzGlobal::CCommandShimT<QzGlobal::CSimpleStorageStatementSerialCommand, TASKMGR_LOAD_TASK_COMMAND_GUID> {
 public:
  // A callback that does not answer ITaskMgrLoadTaskCallback leaves the
  // command without one; the load still runs.
  CTaskMgrLoadTaskCommand(IUnknown* callback, ULONG cookie);
  // A load for the task manager's own use, reported to `reporter`.
  explicit CTaskMgrLoadTaskCommand(std::unique_ptr<CLoadReporter> reporter);
  ~CTaskMgrLoadTaskCommand() override;

  // E_POINTER for a null array; E_INVALIDARG for count 0, a null element or
  // one that is no task of this kernel. S_FALSE when the load completed at
  // once (every task reported, then Complete with S_OK): the command must
  // not be posted. S_OK: post it.
  HRESULT Init(CTaskMgr* taskMgr, ITaskBasic** tasks, ULONG count, ULONG level);
  // Posts a command that Init answered S_OK for. One that nobody takes ends
  // as a failed load does, so its callback or reporter still hears E_FAIL.
  static void Post(std::unique_ptr<CTaskMgrLoadTaskCommand> command);

 protected:
  BOOL IsReadOnly() const override { return TRUE; }
  BOOL OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) override;
  void OnComplete(HRESULT result) override;

 private:
  // Owning thread only.
  CTaskMgr* taskMgr_ = nullptr;
  tessary::platform::ComPtr<ITaskMgrLoadTaskCallback> callback_;
  const ULONG cookie_ = 0;
  std::unique_ptr<CLoadReporter> reporter_;
  std::vector<DeferredLoad> deferred_;
  std::vector<CLevelLoadJob::Segment> segments_;
};

}  // namespace QzTessary
