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

HRESULT CFreeCommandProcessor::Post(CCommand* command, BOOL* merged) {
  *merged = FALSE;
  auto* free = dynamic_cast<CFreeCommand*>(command);
  if (free == nullptr) return E_FAIL;
  constexpr DWORD kMergeFlags = COMMAND_FLAG_MERGE_ANYWHERE | COMMAND_FLAG_OWNED_BY_ABSORBER;
  if ((free->GetFlags() & kMergeFlags) == kMergeFlags) {
    for (CFreeCommand* running : running_) {
      if (running->Merge(free)) {
        *merged = TRUE;
        return S_OK;
      }
    }
  }
  HRESULT result = free->Execute();
  if (result != S_OK) return result;
  running_.insert(free);
  return S_OK;
}

HRESULT CFreeCommandProcessor::OnBeforeResult(CCommand* command, HRESULT) {
  delivering_.push_back(command);
  return S_OK;
}

HRESULT CFreeCommandProcessor::OnAfterResult(CCommand* command, HRESULT, HRESULT) {
  delivering_.pop_back();
  Forget(command);
  return S_OK;
}

void CFreeCommandProcessor::OnCommandError(CCommand* command) { Forget(command); }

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
  std::set<CFreeCommand*> running;
  running.swap(running_);
  for (CFreeCommand* command : running) {
    bool delivering = std::find(delivering_.begin(), delivering_.end(), command) != delivering_.end();
    if (delivering || timers_.IsTicking(command)) {
      spared_.insert(command);
    } else {
      DeleteCommand(command);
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

BOOL CFreeCommandProcessor::CompleteCommand(CFreeCommand* command, HRESULT result, BOOL deleteCommand) {
  timers_.RemoveTimer(command);
  if (running_.erase(command) == 0) {
    // Stopped during its own tick: nobody is told any more, but it goes now.
    if (spared_.erase(command) == 0) return FALSE;
    if (deleteCommand) DeleteCommand(command);
    return TRUE;
  }
  if (CCommandProcessorObserver* observer = GetObserver()) {
    if (result == E_UNEXPECTED) {
      observer->OnCommandError(this, command);
    } else if (result != kCompleteSilently) {
      observer->OnCommandResult(this, command, result);
    }
  }
  if (deleteCommand) DeleteCommand(command);
  return TRUE;
}

void CFreeCommandProcessor::AbortThreadCommands() {
  for (CFreeCommand* command : running_) {
    if (command->IsKindOf(THREAD_FREE_COMMAND_GUID)) static_cast<CThreadFreeCommand*>(command)->Abort();
  }
}

BOOL CFreeCommandProcessor::HasRunningCommandOfKind(REFGUID guid) const {
  for (CFreeCommand* command : running_) {
    if (command->IsKindOf(guid)) return TRUE;
  }
  return FALSE;
}

void CFreeCommandProcessor::DeleteCommand(CCommand* command) {
  if (auto* threaded = dynamic_cast<CThreadFreeCommand*>(command)) {
    if (!threaded->WaitForThread(kThreadWaitMs)) {
      threaded->LetGo();  // its thread still uses it
      threadCommandsLetGo_ = true;
      return;
    }
    threaded->Cleanup();
  }
  delete command;
}

void CFreeCommandProcessor::Forget(CCommand* command) {
  auto* free = dynamic_cast<CFreeCommand*>(command);
  if (free == nullptr) return;
  timers_.RemoveTimer(free);
  running_.erase(free);
  spared_.erase(free);
}

}  // namespace QzGlobal
