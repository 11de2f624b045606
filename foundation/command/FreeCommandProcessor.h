#pragma once
// The free processor, embedded in the command manager: starts free
// commands, keeps the set of running ones, shares window timers among the
// timer commands and completes them on the owning thread. Thread commands
// complete through the channels, timer commands through CompleteCommand.
//
// Threads: owning thread only; thread commands' threads reach it only
// through PostResult and PostError.
//
// The processor owns every running command. Stop may come from inside a
// command (a callback that uninitialises the kernel): a command that a
// delivery or a tick is still inside is not deleted by it. The delivery
// deletes its command as it ends; a ticked command goes when it completes.

#include <map>
#include <memory>
#include <vector>

#include "foundation/command/CommandGuids.h"
#include "foundation/command/CommandProcessor.h"
#include "foundation/command/FreeCommand.h"
#include "foundation/command/FreeCommandTimerMgr.h"

namespace QzGlobal {

class CFreeCommandProcessor : public CCommandProcessor {
 public:
  // How long deleting a thread command waits for its thread.
  static constexpr DWORD kThreadWaitMs = 1000;

  explicit CFreeCommandProcessor(CCommandMgr* manager) : CCommandProcessor(manager), timers_(this) {}

  const GUID* GetGUID() const override { return &FREE_COMMAND_GUID; }
  HRESULT Post(std::unique_ptr<CCommand>& command, BOOL* merged) override;
  HRESULT OnBeforeResult(CCommand* command, HRESULT result) override;
  HRESULT OnAfterResult(CCommand* command, HRESULT result, HRESULT commandResult) override;
  void OnCommandError(CCommand* command) override;
  BOOL Start() override;
  void Stop() override;
  // Map id 0: a tick of a command timer, then the channel messages.
  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override;

  // Takes a running command out of the running set, tells the observer
  // (E_UNEXPECTED as an error, 0xFFFFFFFF not at all, anything else as its
  // result) and deletes it. FALSE when it was not running. A command a stop
  // left to its own tick is deleted here without telling anyone (TRUE).
  BOOL CompleteCommand(CFreeCommand* command, HRESULT result);
  // Asks every running thread command to stop.
  void AbortThreadCommands();
  BOOL HasRunningCommandOfKind(REFGUID guid) const;
  size_t GetRunningCount() const { return running_.size(); }
  // TRUE once a stop has let a thread command go with its thread, which may
  // still use what it reached through its processor.
  BOOL HasLetGoThreadCommands() const { return threadCommandsLetGo_ ? TRUE : FALSE; }
  CFreeCommandTimerMgr& GetTimerMgr() { return timers_; }

 protected:
  // A thread command is deleted only once its thread has ended, after its
  // Cleanup; one whose thread does not end within kThreadWaitMs is let go
  // with its thread.
  void DeleteCommand(std::unique_ptr<CCommand> command) override;

 private:
  // Keyed by the command itself, so the set keeps pointer order.
  using CommandSet = std::map<CFreeCommand*, std::unique_ptr<CFreeCommand>>;

  // Takes `command` out of the running (or spared) set; null when in neither.
  std::unique_ptr<CFreeCommand> Forget(CCommand* command);

  // Owning thread only.
  CommandSet running_;
  // The commands whose delivery is in progress, innermost last (borrowed).
  std::vector<CCommand*> delivering_;
  // Running commands a Stop found in a delivery or a tick.
  CommandSet spared_;
  bool threadCommandsLetGo_ = false;
  CFreeCommandTimerMgr timers_;
};

}  // namespace QzGlobal
