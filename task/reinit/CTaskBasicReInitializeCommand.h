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
// Merging: while queued and not yet running, the command absorbs every
// later re-initialise offered to it, whatever its task, and runs them as
// one: one path read per type and step, one reset statement per table over
// all their ids, then every task's files. At delivery each task is reset,
// announced and restarted in turn, and each callback hears its own task's
// outcome. A re-initialise never joins one queued ahead of a set-property
// write of its task, so the rows end in the order the writes were posted;
// and a set-property write posted after it never runs ahead of it.
//
// Threads: made, attached, merged and delivered on the owning thread;
// Execute and AfterStatement on the storage worker, the only one touching
// the tasks' removers meanwhile. The task list is guarded by its lock; once
// Execute has marked the command started, nothing joins it any more.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "platform/com/ComPtr.h"
#include "platform/thread/Mutex.h"
#include "task/ITaskBasic.h"
#include "task/commands/CTaskRowsWriter.h"

namespace QzTessary {

inline constexpr GUID TASK_BASIC_REINITIALIZE_COMMAND_GUID =
    tessary::platform::MakeGuid("{3146DD90-801F-4281-9833-6C6600F84B4E}");

class CDestroyTaskProcessor;
class CTaskBasic;

class CTaskBasicReInitializeCommand final
    : public QzGlobal::CCommandShimT<QzGlobal::CSimpleStorageStatementSerialCommand,
                                     TASK_BASIC_REINITIALIZE_COMMAND_GUID>,
      public CTaskRowsWriter {
 public:
  // `callback` may be null.
  CTaskBasicReInitializeCommand(ITaskBasicStartCallback* callback, ULONG cookie);
  ~CTaskBasicReInitializeCommand() override;

  // ReDownload's work for an idle task: attach and post (absorbed by a
  // queued re-initialise counts as posted). E_FAIL for a type without a
  // remover, the posting's failure otherwise (the task is then left as it
  // was, its engine task aside).
  static HRESULT Post(CTaskBasic* task, ITaskBasicStartCallback* callback, ULONG cookie);

  HRESULT Attach(CTaskBasic* task);

  DWORD GetFlags() const override;
  BOOL Merge(QzGlobal::CCommand* command) override;
  BOOL MustFollow(const QzGlobal::CCommand& held) const override;
  BOOL WritesRowsOf(uint64_t taskId) const override;
  BOOL Execute() override;
  DWORD AfterStatement(size_t position) override;

 protected:
  void OnComplete(HRESULT result) override;

 private:
  // One task to re-initialise, with the caller who asked for it.
  struct Member {
    tessary::platform::ComPtr<CTaskBasic> task;
    uint64_t taskId = 0;
    uint32_t type = 0;
    bool pathsKnown = false;
    // The owning thread until posted, then the storage worker until delivery.
    std::unique_ptr<CDestroyTaskProcessor> remover;
    tessary::platform::ComPtr<ITaskBasicStartCallback> callback;
    ULONG cookie = 0;
  };

  // The path reads and the resets of every member, in statement order.
  void AppendStatements(const std::vector<Member>& members);
  void AppendStatement(int32_t statementId, const std::vector<uint64_t>& ids, bool byTextList);
  static void Complete(Member& member, HRESULT result);

  // Owning thread only.
  tessary::platform::ComPtr<ITaskBasicStartCallback> callback_;
  const ULONG cookie_;
  // This command's task first, then those of the commands it absorbed.
  mutable tessary::platform::Mutex lock_;
  std::vector<Member> members_ TESSARY_GUARDED_BY(lock_);
  bool started_ TESSARY_GUARDED_BY(lock_) = false;
};

}  // namespace QzTessary
