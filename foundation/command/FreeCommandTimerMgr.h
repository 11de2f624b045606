#pragma once
// The window timers of the running timer commands: one timer per distinct
// interval, shared by every command that asked for it, set on the notify
// window. A command has at most one timer. A tick calls each command of its
// timer in turn over a batch copy; a command removed meanwhile (completed by
// an earlier command of the batch) is not ticked.
//
// Threads: owning thread only.

#include <cstddef>
#include <list>
#include <map>

#include "platform/com/WinTypes.h"

namespace QzGlobal {

class CFreeCommand;
class CFreeCommandProcessor;

class CFreeCommandTimerMgr {
 public:
  explicit CFreeCommandTimerMgr(CFreeCommandProcessor* processor) : processor_(processor) {}
  CFreeCommandTimerMgr(const CFreeCommandTimerMgr&) = delete;
  CFreeCommandTimerMgr& operator=(const CFreeCommandTimerMgr&) = delete;
  virtual ~CFreeCommandTimerMgr() = default;

  // FALSE when a new window timer was needed and could not be set.
  BOOL AddTimer(CFreeCommand* command, UINT intervalMs);
  // FALSE when the command had no timer.
  BOOL RemoveTimer(CFreeCommand* command);
  // FALSE when no command uses `id` (the message is someone else's).
  BOOL OnTimer(UINT_PTR id);
  // Kills every window timer and forgets every command.
  void StopAll();

  // The number of window timers set.
  size_t GetWindowTimerCount() const { return intervals_.size(); }

 private:
  UINT_PTR SetWindowTimer(UINT intervalMs);
  BOOL KillWindowTimer(UINT_PTR id);

  // Immutable after construction.
  CFreeCommandProcessor* const processor_;
  std::multimap<UINT_PTR, CFreeCommand*> timers_;
  std::map<UINT, UINT_PTR> intervals_;
  std::list<std::list<CFreeCommand*>> firing_;
};

}  // namespace QzGlobal
