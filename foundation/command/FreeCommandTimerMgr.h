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

#include "tessary/WinTypes.h"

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
  // Kills every window timer and forgets every command, also those a tick in
  // progress has still to call.
  void StopAll();
  // TRUE while `command` is being ticked.
  BOOL IsTicking(const CFreeCommand* command) const;

  // The number of window timers set.
  size_t GetWindowTimerCount() const { return intervals_.size(); }

 private:
  UINT_PTR SetWindowTimer(UINT intervalMs);
  BOOL KillWindowTimer(UINT_PTR id);

  // Immutable after construction.
  CFreeCommandProcessor* const processor_;
  std::multimap<UINT_PTR, CFreeCommand*> timers_;
  std::map<UINT, UINT_PTR> intervals_;
  // The ticks in progress (nested when a command pumps messages): the command
  // each is calling and those it has still to call.
  struct Batch {
    CFreeCommand* ticking = nullptr;
    std::list<CFreeCommand*> waiting;
  };
  std::list<Batch> firing_;
};

}  // namespace QzGlobal
