/*
 * Starts free commands as they are posted and keeps each started one in running_ until it
 * completes. A thread command comes back through the channel hooks, where Forget hands it to the
 * delivery; a timer command comes back through CompleteCommand, which deletes it itself. Stop
 * empties running_ and moves to spared_ what a delivery or tick is still inside, so both ways out
 * look in spared_ as well.
 */
#include "foundation/command/FreeCommandProcessor.h"

#include <algorithm>

#include "foundation/command/CommandFlags.h"
#include "foundation/command/CommandProcessorObserver.h"
#include "foundation/command/FreeCommand.h"
#include "foundation/command/ThreadFreeCommand.h"

namespace QzGlobal {

namespace {

constexpr HRESULT kCompleteSilently = MakeHresult(0xFFFFFFFF);

}  // namespace

HRESULT CFreeCommandProcessor::Post(std::unique_ptr<CCommand>& command, BOOL* merged) {
  *merged = FALSE;
  auto* free = dynamic_cast<CFreeCommand*>(command.get());
  if (free == nullptr) return E_FAIL;
  // Both flags are needed, because absorbing here also hands the command to the absorber. With
  // COMMAND_FLAG_MERGE_ANYWHERE alone the masked value differs from kMergeFlags, so the command is
  // started by itself.
  constexpr DWORD kMergeFlags = COMMAND_FLAG_MERGE_ANYWHERE | COMMAND_FLAG_OWNED_BY_ABSORBER;
  if ((free->GetFlags() & kMergeFlags) == kMergeFlags) {
    for (auto& [running, owned] : running_) {
      if (running->Merge(free)) {
        *merged = TRUE;
        running->AdoptAbsorbed(std::move(command));
        return S_OK;
      }
    }
  }
  // The command is not in running_ yet, so a CompleteCommand call from inside Execute would find
  // nothing and answer FALSE; finishing at once is told by the return value.
  HRESULT result = free->Execute();
  if (FAILED(result)) return result;  // not started: still the poster's
  if (result != S_OK) {
    DeleteCommand(std::move(command));  // finished at once
    return result;
  }
  command.release();
  running_.emplace(free, std::unique_ptr<CFreeCommand>(free));
  return S_OK;
}

HRESULT CFreeCommandProcessor::OnBeforeResult(CCommand* command, HRESULT) {
  // Lets a Stop called during the delivery recognise this command; nested deliveries end in
  // reverse order, so OnAfterResult can simply pop the last entry.
  delivering_.push_back(command);
  return S_OK;
}

HRESULT CFreeCommandProcessor::OnAfterResult(CCommand* command, HRESULT, HRESULT) {
  delivering_.pop_back();
  HoldForDelivery(Forget(command));
  return S_OK;
}

void CFreeCommandProcessor::OnCommandError(CCommand* command) { HoldForDelivery(Forget(command)); }

BOOL CFreeCommandProcessor::Start() {
  if (FAILED(RegisterChannels(u"OmbRel.Tessary.FreeCommandProcessor.ResultMessage",
                              u"OmbRel.Tessary.FreeCommandProcessor.ErrorMessage"))) {
    return FALSE;
  }
  if (GetObserver() != nullptr) GetObserver()->OnProcessorStarted(this);
  return TRUE;
}

void CFreeCommandProcessor::Stop() {
  if (GetObserver() != nullptr) GetObserver()->OnProcessorStopping(this);
  timers_.StopAll();
  CommandSet running;
  // Swapping first leaves running_ empty during the deletions, so anything they call back finds no
  // running command and cannot disturb this loop.
  running.swap(running_);
  for (auto& [command, owned] : running) {
    bool delivering = std::find(delivering_.begin(), delivering_.end(), command) != delivering_.end();
    // StopAll drops the waiting commands but keeps each batch's ticking one, so IsTicking still
    // answers correctly here.
    if (delivering || timers_.IsTicking(command)) {
      spared_.emplace(command, std::move(owned));
    } else {
      DeleteCommand(std::move(owned));
    }
  }
  TeardownChannels();
}

BOOL CFreeCommandProcessor::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                 LRESULT& result, DWORD mapId) {
  if (mapId == 0 && message == WM_TIMER && timers_.OnTimer(wParam)) {
    result = 0;
    return TRUE;
  }
  return CCommandProcessor::ProcessWindowMessage(window, message, wParam, lParam, result, mapId);
}

BOOL CFreeCommandProcessor::CompleteCommand(CFreeCommand* command, HRESULT result) {
  timers_.RemoveTimer(command);
  auto running = running_.find(command);
  if (running == running_.end()) {
    // Stopped during its own tick: nobody is told any more, but it goes now.
    auto spared = spared_.find(command);
    if (spared == spared_.end()) return FALSE;
    std::unique_ptr<CFreeCommand> owned = std::move(spared->second);
    spared_.erase(spared);
    DeleteCommand(std::move(owned));
    return TRUE;
  }
  std::unique_ptr<CFreeCommand> owned = std::move(running->second);
  // Out of the set before the observer is called: a Stop or a second CompleteCommand from that
  // callback no longer finds the command, and `owned` keeps it alive until the end.
  running_.erase(running);
  if (CCommandProcessorObserver* observer = GetObserver()) {
    if (result == E_UNEXPECTED) {
      observer->OnCommandError(this, command);
    } else if (result != kCompleteSilently) {
      observer->OnCommandResult(this, command, result);
    }
  }
  DeleteCommand(std::move(owned));
  return TRUE;
}

void CFreeCommandProcessor::AbortThreadCommands() {
  for (const auto& [command, owned] : running_) {
    if (command->IsKindOf(THREAD_FREE_COMMAND_GUID)) static_cast<CThreadFreeCommand*>(command)->Abort();
  }
}

BOOL CFreeCommandProcessor::HasRunningCommandOfKind(REFGUID guid) const {
  for (const auto& [command, owned] : running_) {
    if (command->IsKindOf(guid)) return TRUE;
  }
  return FALSE;
}

// A command that is not let go is freed when the parameter goes out of scope, after Cleanup for a
// thread command.
void CFreeCommandProcessor::DeleteCommand(std::unique_ptr<CCommand> command) {
  if (auto* threaded = dynamic_cast<CThreadFreeCommand*>(command.get())) {
    if (!threaded->WaitForThread(kThreadWaitMs)) {
      threaded->LetGo();
      threadCommandsLetGo_ = true;
      static_cast<void>(command.release());  // its thread still uses it: never freed
      return;
    }
    threaded->Cleanup();
  }
}

std::unique_ptr<CFreeCommand> CFreeCommandProcessor::Forget(CCommand* command) {
  auto* free = dynamic_cast<CFreeCommand*>(command);
  if (free == nullptr) return nullptr;
  timers_.RemoveTimer(free);
  for (CommandSet* set : {&running_, &spared_}) {
    auto found = set->find(free);
    if (found == set->end()) continue;
    std::unique_ptr<CFreeCommand> owned = std::move(found->second);
    set->erase(found);
    return owned;
  }
  return nullptr;
}

}  // namespace QzGlobal
