#pragma once
// A free command whose work runs on a thread of its own. Execute (owning
// thread) prepares the abort event and starts the thread; RunThread runs on
// that thread and reports through the processor's channels.
//
// Threads: Execute, Abort, WaitForThread and destruction on the owning
// thread; RunThread on the command's thread, which may watch GetAbortEvent.
// The processor waits for the thread before it deletes the command; a thread
// that does not end in time is let go with its command.
//
// Extension points: RunThread (the thread's body), Prepare (before the
// thread starts) and Cleanup (once it has ended, before the command is
// deleted), Abort (asks the work to stop).

#include <memory>

#include "foundation/command/FreeCommand.h"
#include "foundation/command/ThreadT.h"
#include "platform/thread/Event.h"
#include "platform/thread/Mutex.h"

namespace QzGlobal {

class CThreadFreeCommand : public CCommandShimT<CFreeCommand, THREAD_FREE_COMMAND_GUID>,
                           public QzCommon::CThreadRoutine {
 public:
  HRESULT Execute() override;
  DWORD Run(DWORD parameter, DWORD kind) override;

  virtual void Abort();
  virtual BOOL Prepare();
  virtual void Cleanup();
  virtual void RunThread() = 0;

  // TRUE when the thread has ended within `timeoutMs` (or never started).
  BOOL WaitForThread(DWORD timeoutMs) { return thread_.Wait(timeoutMs); }
  // The processor gives up waiting for the thread and lets the command go
  // with it (the command is never deleted then): from now on the thread
  // posts nothing, so it never reaches a processor that may be gone.
  void LetGo();
  // Set once the work is asked to stop; null outside a run. Any thread.
  tessary::platform::Event* GetAbortEvent() const { return abortEvent_.get(); }

 protected:
  // For RunThread: posts the command to its processor's error channel, or
  // to its result channel with `result`. FALSE once the command was let go.
  BOOL PostFromThread(HRESULT result, BOOL error);

 private:
  // Created by Prepare before the thread starts, freed after it ended.
  std::unique_ptr<tessary::platform::Event> abortEvent_;
  // Owning thread only.
  QzCommon::CThreadT thread_;
  tessary::platform::Mutex postLock_;
  bool letGo_ TESSARY_GUARDED_BY(postLock_) = false;
};

}  // namespace QzGlobal
