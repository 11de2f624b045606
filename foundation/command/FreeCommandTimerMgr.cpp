/*
 * Maps commands to shared window timers: intervals_ finds the timer id for an interval, timers_
 * lists the commands under each id, and firing_ tracks the ticks in progress. Adding and removing
 * keep the first two in step, and removing also edits firing_, because a ticked command may
 * complete, and so delete, itself or others.
 */
#include "foundation/command/FreeCommandTimerMgr.h"

#include <algorithm>
#include <set>

#include "foundation/command/CommandMgr.h"
#include "foundation/command/FreeCommand.h"
#include "foundation/command/FreeCommandProcessor.h"
#include "foundation/command/NotifyWindow.h"

namespace QzGlobal {

BOOL CFreeCommandTimerMgr::AddTimer(CFreeCommand* command, UINT intervalMs) {
  // The old timer goes first, so a failure below leaves the command with none.
  RemoveTimer(command);
  // Two commands at 500 ms share one id; one at 200 ms gets a second, and GetWindowTimerCount is
  // then 2.
  auto interval = intervals_.find(intervalMs);
  if (interval != intervals_.end()) {
    timers_.emplace(interval->second, command);
    return TRUE;
  }
  UINT_PTR id = SetWindowTimer(intervalMs);
  if (id == 0) return FALSE;
  intervals_.emplace(intervalMs, id);
  timers_.emplace(id, command);
  return TRUE;
}

BOOL CFreeCommandTimerMgr::RemoveTimer(CFreeCommand* command) {
  auto entry = std::find_if(timers_.begin(), timers_.end(), [command](const auto& e) { return e.second == command; });
  if (entry == timers_.end()) return FALSE;
  UINT_PTR id = entry->first;
  timers_.erase(entry);
  for (Batch& batch : firing_) {
    auto found = std::find(batch.waiting.begin(), batch.waiting.end(), command);
    if (found != batch.waiting.end()) batch.waiting.erase(found);
  }
  // The window timer lives on while another command still shares its id.
  if (timers_.count(id) != 0) return TRUE;
  for (auto it = intervals_.begin(); it != intervals_.end(); ++it) {
    if (it->second == id) {
      intervals_.erase(it);
      break;
    }
  }
  return KillWindowTimer(id);
}

BOOL CFreeCommandTimerMgr::OnTimer(UINT_PTR id) {
  auto range = timers_.equal_range(id);
  if (range.first == range.second) return FALSE;
  auto batch = firing_.emplace(firing_.end());
  for (auto it = range.first; it != range.second; ++it) batch->waiting.push_back(it->second);
  while (!batch->waiting.empty()) {
    CFreeCommand* command = batch->waiting.front();
    // Popped before the call and not touched after it, since OnTimer may delete the command; a
    // list keeps `batch` valid while nested ticks add and erase theirs.
    batch->waiting.pop_front();
    batch->ticking = command;
    if (command->IsTimerEnabled()) command->OnTimer();
    batch->ticking = nullptr;
  }
  firing_.erase(batch);
  return TRUE;
}

void CFreeCommandTimerMgr::StopAll() {
  std::set<UINT_PTR> ids;
  // timers_ repeats an id for each command sharing it; the set lets each be killed once.
  for (const auto& entry : timers_) ids.insert(entry.first);
  timers_.clear();
  intervals_.clear();
  // A stop from inside a tick deletes the commands the tick has still to call.
  for (Batch& batch : firing_) batch.waiting.clear();
  for (UINT_PTR id : ids) KillWindowTimer(id);
}

BOOL CFreeCommandTimerMgr::IsTicking(const CFreeCommand* command) const {
  for (const Batch& batch : firing_) {
    if (batch.ticking == command) return TRUE;
  }
  return FALSE;
}

UINT_PTR CFreeCommandTimerMgr::SetWindowTimer(UINT intervalMs) {
  CNotifyWindow* window = processor_->GetCommandMgr()->GetNotifyWindow();
  return window != nullptr ? window->SetTimer(intervalMs, 0) : 0;
}

BOOL CFreeCommandTimerMgr::KillWindowTimer(UINT_PTR id) {
  CNotifyWindow* window = processor_->GetCommandMgr()->GetNotifyWindow();
  return window != nullptr ? window->KillTimer(id) : FALSE;
}

}  // namespace QzGlobal
