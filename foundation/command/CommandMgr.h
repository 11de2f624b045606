#pragma once
// The one entry through which commands are posted, and the message map that
// completes them. It owns the serial processors registered with it and one
// embedded free processor, routes each command to the processor whose id the
// command is a kind of, and starts and stops all of them around one
// manual-reset stop event.
//
// ExecuteCommand answers:
//   S_OK       a processor took the command;
//   E_PENDING  a command already held absorbed it (treat as success);
//   a failure  the processor refused it;
//   S_FALSE    a serial command that no processor takes, or a free command
//              that finished at once;
//   KRN_E_NOT_INITIALIZED  the manager is not started (before Start, after
//              Stop): nothing would run or deliver the command.
// Whatever the answer, the caller's pointer says who owns the command: it is
// null exactly when the command was taken (S_OK, E_PENDING, a free command's
// S_FALSE), and holds the command otherwise.
//
// Threads: owning thread only (the thread that calls Start; debug builds check
// the entries from then on). Workers reach the manager only through the
// stop event (GetStopEvent, any thread) and the driver's notify window.

#include <concepts>
#include <memory>
#include <optional>
#include <source_location>
#include <vector>

#include "foundation/command/CommandProcessorObserver.h"
#include "foundation/command/FreeCommandProcessor.h"
#include "foundation/command/HandOverAsBase.h"
#include "platform/com/MessageMap.h"
#include "platform/thread/Event.h"
#include "platform/thread/OwningThreadChecker.h"

namespace QzGlobal {

class CCommandMgrDriver;
class CCommandMgrObserver;
class CNotifyWindow;
class CSerialCommandProcessor;

class CCommandMgr : public CMessageMap, public CCommandProcessorObserver {
 public:
  explicit CCommandMgr(CCommandMgrDriver* driver);
  CCommandMgr(const CCommandMgr&) = delete;
  CCommandMgr& operator=(const CCommandMgr&) = delete;
  // Stops, then deletes the registered processors (all but one whose worker
  // was let go, which is left alive for that worker).
  ~CCommandMgr() override;

  void SetObserver(CCommandMgrObserver* observer) { observer_ = observer; }
  // Registers `processor` and takes it (leaving `processor` null); FALSE,
  // taking nothing, when a processor of the same id is registered already.
  BOOL AddProcessor(std::unique_ptr<CCommandProcessor>& processor);
  // The same for a typed processor; it comes back typed when not taken.
  template <std::derived_from<CCommandProcessor> Processor>
  BOOL AddProcessor(std::unique_ptr<Processor>& processor) {
    return HandOverAsBase<CCommandProcessor>(
        processor, [this](std::unique_ptr<CCommandProcessor>& added) { return AddProcessor(added); });
  }

  // Creates the stop event, starts every serial processor, then the free
  // processor. On a failure everything is stopped again and FALSE answered.
  BOOL Start();
  // Signals the stop event, so the workers drain their queues (running only
  // COMMAND_FLAG_RUN_AT_STOP commands) and end at once, then stops every processor. A nested
  // call does nothing.
  void Stop();

  HRESULT ExecuteCommand(std::unique_ptr<CCommand>& command);
  // The same for a typed command; it comes back typed when not taken.
  template <std::derived_from<CCommand> Cmd>
  HRESULT ExecuteCommand(std::unique_ptr<Cmd>& command) {
    return HandOverAsBase<CCommand>(
        command, [this](std::unique_ptr<CCommand>& posted) { return ExecuteCommand(posted); });
  }
  // For a command the caller gives up: one not taken is freed here.
  HRESULT ExecuteCommand(std::unique_ptr<CCommand>&& command) {
    std::unique_ptr<CCommand> posted = std::move(command);
    return ExecuteCommand(posted);
  }
  // TRUE while a command is queued, running or awaiting delivery.
  BOOL IsBusy() const;
  BOOL IsCommandKindPending(REFGUID guid) const;
  // For bulk posters: how many more commands the queue of the serial
  // processor registered under `processorGuid` takes now (a full queue
  // refuses a post); 0 when there is no such processor or its worker ended.
  size_t GetQueueRoom(REFGUID processorGuid) const;
  // Pumps the owning thread's messages (nested, so deliveries and timers go
  // on) until that queue has room again; FALSE when it has none after
  // `timeoutMs`, or never can.
  BOOL WaitForQueueRoom(REFGUID processorGuid, DWORD timeoutMs);

  // Null while stopped. Any thread.
  tessary::platform::Event* GetStopEvent() const { return stopEvent_.get(); }
  CFreeCommandProcessor* GetFreeCommandProcessor() { return &freeProcessor_; }
  // Any thread: the driver's notify window.
  CNotifyWindow* GetNotifyWindow() const;

  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override;

  void OnProcessorStarted(CCommandProcessor* processor) override;
  void OnProcessorStopping(CCommandProcessor* processor) override;
  void OnCommandPosted(CCommandProcessor* processor, CCommand* command, BOOL merged) override;
  void OnCommandResult(CCommandProcessor* processor, CCommand* command, HRESULT result) override;
  void OnCommandError(CCommandProcessor* processor, CCommand* command) override;

 private:
  // The serial processor registered under `processorGuid`, or null.
  CSerialCommandProcessor* FindSerialProcessor(REFGUID processorGuid) const;
  void CheckOwningThread(std::source_location where = std::source_location::current()) const {
    if (owningThread_) owningThread_->DCheckCalledOnOwningThread(where);
  }

  // Immutable after construction.
  CCommandMgrDriver* const driver_;
  // The thread that started the manager; debug builds check each entry.
  std::optional<tessary::platform::OwningThreadChecker> owningThread_;
  // Owning thread only.
  CCommandMgrObserver* observer_ = nullptr;
  std::vector<std::unique_ptr<CCommandProcessor>> processors_;
  bool stopping_ = false;
  // Created by Start, read by workers until Stop has joined them.
  std::unique_ptr<tessary::platform::Event> stopEvent_;
  CFreeCommandProcessor freeProcessor_;
};

}  // namespace QzGlobal
