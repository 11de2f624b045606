#pragma once

// Downloads a task again from nothing (ITaskBasic::ReDownload). Attach, on
// the owning thread, deletes the engine task, gives the command the task's
// file remover and the statements: the path reads the loaded objects could
// not answer, then the resets of the type's table and of TaskBase, all in
// the command's savepoint. On the storage worker, once every reset
// statement has run, the remover deletes the task's files (only its own:
// the remover refuses a stored path that leads outside them). At delivery:
//
//  1. The resets stand: the task goes back to TS_StandBy in memory (no
//     stamp or status event: the row is written), OnReInitialized fires and
//     the task starts again; the start's outcome goes to the callback. A
//     sub-task is not started: its group's start starts it.
//  2. The resets rolled back: nothing in memory changes, the files are
//     still there, and the callback hears the failure.
//
// From Attach to delivery the task is marked re-initialising, so that a
// start meanwhile is refused instead of running a task whose files go.
//
// Re-initialises are not merged into one another: each keeps a savepoint of
// its own, so one task's failed reset never rolls back another task's row
// nor keeps another task's files, and each callback hears its own task's
// outcome. A burst of re-downloads costs one command per task, which the
// storage worker's run savepoint already batches.
//
// Threads: made, attached and delivered on the owning thread;
// AfterStatement on the storage worker, the only one touching the remover
// meanwhile.

#include <cstdint>
#include <memory>

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "platform/com/ComPtr.h"
#include "task/ITaskBasic.h"

namespace QzTessary {

inline constexpr GUID TASK_BASIC_REINITIALIZE_COMMAND_GUID =
    tessary::platform::MakeGuid("{3146DD90-801F-4281-9833-6C6600F84B4E}");

class CDestroyTaskProcessor;
class CTaskBasic;

class CTaskBasicReInitializeCommand final
    : public QzGlobal::CCommandShimT<QzGlobal::CSimpleStorageStatementSerialCommand,
                                     TASK_BASIC_REINITIALIZE_COMMAND_GUID> {
 public:
  // `callback` may be null.
  CTaskBasicReInitializeCommand(ITaskBasicStartCallback* callback, ULONG cookie);
  ~CTaskBasicReInitializeCommand() override;

  // ReDownload's work for an idle task: attach and post. E_FAIL for a type
  // without a remover, the posting's failure otherwise (the task is then
  // left as it was, its engine task aside).
  static HRESULT Post(CTaskBasic* task, ITaskBasicStartCallback* callback, ULONG cookie);

  HRESULT Attach(CTaskBasic* task);
  DWORD AfterStatement(size_t position) override;

 protected:
  void OnComplete(HRESULT result) override;

 private:
  void AppendStatement(int32_t statementId, bool byTextList);
  void Report(CTaskBasic* task, HRESULT result);

  // Owning thread only.
  tessary::platform::ComPtr<ITaskBasicStartCallback> callback_;
  const ULONG cookie_;
  // Held from Attach until delivery.
  tessary::platform::ComPtr<CTaskBasic> task_;
  uint64_t taskId_ = 0;
  // The owning thread until posted, then the storage worker until delivery.
  std::unique_ptr<CDestroyTaskProcessor> remover_;
};

}  // namespace QzTessary
