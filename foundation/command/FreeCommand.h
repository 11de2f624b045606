#pragma once
// The free branch: work that waits in no queue. A thread command runs on a
// thread of its own, a timer command polls a condition on the owning thread
// by a window timer. The free processor starts them and completes them on
// the owning thread.
//
// Threads: owning thread only (a thread command's work is the exception,
// see CThreadFreeCommand).
//
// Extension points:
// - Execute: called when the command is posted; starts the work. S_OK
//   started, S_FALSE finished at once (the processor deletes the command), a
//   failure: not started (no callback; the poster still holds it).
// - IsTimerEnabled, OnTimer: asked before, and called for, each tick of the
//   command's window timer.

#include "foundation/command/Command.h"
#include "foundation/command/CommandGuids.h"
#include "foundation/command/CommandShimT.h"

namespace QzGlobal {

class CFreeCommandProcessor;

class CFreeCommand : public CCommandShimT<CCommand, FREE_COMMAND_GUID> {
 public:
  virtual HRESULT Execute() = 0;
  virtual BOOL IsTimerEnabled() { return TRUE; }
  virtual void OnTimer() {}

  // Completes the command through its processor: it leaves the running set,
  // the observer hears `result` and the command is deleted. Do not touch the
  // command after a TRUE.
  BOOL Complete(HRESULT result);

 protected:
  CFreeCommandProcessor* GetFreeProcessor() const;
};

}  // namespace QzGlobal
