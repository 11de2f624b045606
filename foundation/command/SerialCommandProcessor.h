#pragma once
// A serial processor: runs serial commands one at a time, in posting order,
// on a worker thread of its own, and returns each to the owning thread
// through its result channel. Its queue merges a newly posted command into
// one already there when both agree.
//
// Threads: construction, Post, Start, Stop and the deliveries on the owning
// thread; WorkerLoop and the hooks below on the worker.
//
// Worker invariants:
// 1. Every command that leaves the queue normally is delivered on the result
//    channel with S_OK, whether it ran or not, in the order it left.
// 2. A command runs when it is not absorbed (or has COMMAND_FLAG_RUN_WHEN_MERGED) and the stop
//    event is not set (or RunsAtStop answers TRUE for it: by default, when it
//    has COMMAND_FLAG_RUN_AT_STOP).
// 3. A command whose Execute answers FALSE goes to the error channel and the
//    worker ends; from then on the processor refuses posts (E_FAIL), so no
//    command waits for a worker that is gone. The same holds after any other
//    end of the worker.
// 4. Stop gives the worker the stop wait (SetStopWaitMs, 5000 ms unless set)
//    to run what must run at the stop, then sets the abort flag; a worker
//    that does not end 5000 ms later is let go with everything it may touch
//    (see WorkerDetached): from then on Stop does nothing and Start answers
//    FALSE. Stop then deletes every command still queued or awaiting
//    delivery without delivery; GetLeftUnrunAtStop counts those among them
//    that should have run at the stop.
//
// Extension points for a derived processor (the storage processor wraps runs
// of commands in one savepoint):
// - BeforeExecute (command, remaining): each command taken, before it runs
//   or is passed over; `remaining` counts the commands still queued behind it.
// - AfterExecute (command, ran, remaining): after a command that did not
//   fail, before its delivery; remaining == 0 means the queue ran dry, as
//   seen when the command was taken.
// - DeliverResult (command): a finished command, already on the delivery
//   list; posts its result at once. An override may hold results to post
//   later, but must post every one, oldest first, before any newer one
//   (the delivery list is read in that order), by the end of OnWorkerEnd.
// - OnWorkerEnd (failed): once, as the worker ends, before a failed command
//   is posted to the error channel.

#include <atomic>

#include "foundation/command/CommandProcessor.h"
#include "foundation/command/SerialCommandQueue.h"
#include "foundation/command/ThreadRoutine.h"
#include "foundation/command/ThreadT.h"

namespace QzGlobal {

class CSerialCommand;

class CSerialCommandProcessor : public CCommandProcessor, public QzCommon::CThreadRoutine {
 public:
  static constexpr DWORD kStopWaitMs = 5000;
  static constexpr DWORD kAbortWaitMs = 5000;

  // `guid`: the id commands must be a kind of to be routed here.
  CSerialCommandProcessor(CCommandMgr* manager, const GUID* guid);
  ~CSerialCommandProcessor() override;

  const GUID* GetGUID() const override { return guid_; }
  HRESULT Post(std::unique_ptr<CCommand>& command, BOOL* merged) override;
  HRESULT OnBeforeResult(CCommand* command, HRESULT result) override;
  void OnCommandError(CCommand* command) override;
  BOOL Start() override;
  void Stop() override;

  DWORD Run(DWORD parameter, DWORD kind) override;

  // Owning thread.
  BOOL IsIdle() const { return queue_.IsIdle(); }
  BOOL HasCommandOfKind(REFGUID guid) const { return queue_.HasCommandOfKind(guid); }
  // How many more posts the queue takes now (CSerialCommandQueue::GetRoom).
  size_t GetQueueRoom() const { return queue_.GetRoom(); }
  // FALSE once the worker has ended (or before Start): posts are refused.
  BOOL IsAcceptingCommands() const { return queue_.IsClosed() ? FALSE : TRUE; }
  // TRUE when a Stop had to let the worker go; the processor must then live
  // on and is not started again.
  BOOL WorkerDetached() const { return workerDetached_ ? TRUE : FALSE; }
  // How long Stop lets the worker run what must run at the stop.
  void SetStopWaitMs(DWORD milliseconds) { stopWaitMs_ = milliseconds; }
  // Commands the last Stop deleted although RunsAtStop wanted them run (the
  // stop wait ran out); unknown, and not counted, once the worker was let go.
  size_t GetLeftUnrunAtStop() const { return leftUnrunAtStop_; }

 protected:
  // Worker thread.
  virtual void BeforeExecute(CSerialCommand* command, size_t remaining);
  virtual void AfterExecute(CSerialCommand* command, BOOL ran, size_t remaining);
  virtual void DeliverResult(CSerialCommand* command);
  virtual void OnWorkerEnd(BOOL failed);
  virtual BOOL RunsAtStop(const CSerialCommand& command) const;

  BOOL IsAborting() const { return aborting_.load() ? TRUE : FALSE; }

 private:
  // Worker thread. 0 after a stop or abort, 1 after a failure.
  DWORD WorkerLoop(DWORD parameter);
  BOOL RunsNow(const CSerialCommand& command, BOOL stopping) const;

  // Immutable after construction.
  const GUID* const guid_;
  // Shared with the worker (its own locks).
  CSerialCommandQueue queue_;
  // Owning thread writes, the worker reads.
  std::atomic<bool> aborting_{false};
  // Owning thread only.
  QzCommon::CThreadT thread_;
  bool workerDetached_ = false;
  DWORD stopWaitMs_ = kStopWaitMs;
  size_t leftUnrunAtStop_ = 0;
};

}  // namespace QzGlobal
