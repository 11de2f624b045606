#pragma once
// The thread object of a processor or thread command: starts a thread on a
// routine, waits for it with a time limit, and lets go of one that did not
// end (threads cannot be ended from outside here; a thread let go is counted
// by the platform, and whatever it touches must stay alive).
//
// Threads: used by the owning thread only; the routine runs on the new thread.

#include "foundation/command/ThreadRoutine.h"
#include "platform/thread/Thread.h"

namespace QzCommon {

class CThreadT {
 public:
  CThreadT() = default;
  CThreadT(const CThreadT&) = delete;
  CThreadT& operator=(const CThreadT&) = delete;
  // A thread still running is let go.
  virtual ~CThreadT() { Close(); }

  // Runs routine->Run(parameter, kind) on a new thread; FALSE when none started.
  BOOL Start(CThreadRoutine* routine, DWORD parameter, DWORD kind) {
    return thread_.Start([routine, parameter, kind] { routine->Run(parameter, kind); }) ? TRUE : FALSE;
  }
  // TRUE when the thread ended within `timeoutMs` (or none is held).
  BOOL Wait(DWORD timeoutMs) {
    return thread_.Join(timeoutMs) == tessary::platform::JoinResult::kJoined ? TRUE : FALSE;
  }
  // Joins a finished thread or lets a running one go; empty afterwards.
  void Close() {
    if (!Wait(0)) thread_.Detach();
  }
  BOOL IsStarted() const { return thread_.IsStarted() ? TRUE : FALSE; }
  DWORD GetId() const { return thread_.Id(); }

 private:
  tessary::platform::Thread thread_;
};

}  // namespace QzCommon
