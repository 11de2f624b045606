#pragma once
// The base of the serial and free processors: the one way a command enters a
// processor (PostCommand), its two channels back to the owning thread, and
// the delivery of each result or error there.
//
// Threads: everything on the owning thread, except PostResult and PostError,
// which the workers call.
//
// Extension points for a processor:
// - GetGUID: the id a command must be a kind of to be routed here.
// - Post: take a command (merge, queue or start it) by moving it out of
//   `command`; S_OK only when it was taken. A failure leaves it there (still
//   the poster's); another success (finished at once) takes and frees it.
// - OnBeforeResult: before a delivery; a failure skips the command's OnResult.
// - OnAfterResult: after OnResult; its value goes to the observer.
// - OnCommandError: before an error delivery.
// Each processor owns its commands from posting on; by the end of
// OnBeforeResult/OnAfterResult (or OnCommandError) it hands the one being
// delivered to the delivery (HoldForDelivery), which frees it as it ends.
// - DeleteCommand: how a delivered or abandoned command is freed.
// - Start, Stop.

#include <memory>
#include <string_view>
#include <vector>

#include "foundation/command/Command.h"
#include "foundation/command/CommandMessage.h"
#include "platform/com/Guid.h"
#include "platform/com/MessageMap.h"
#include "tessary/WinTypes.h"

namespace tessary::platform {
class Event;
}  // namespace tessary::platform

namespace QzGlobal {

class CCommandMgr;
class CCommandProcessorObserver;

class CCommandProcessor : public CMessageMap {
 public:
  explicit CCommandProcessor(CCommandMgr* manager);
  CCommandProcessor(const CCommandProcessor&) = delete;
  CCommandProcessor& operator=(const CCommandProcessor&) = delete;
  virtual ~CCommandProcessor() = default;

  // Map id 0: the channel messages; the drain's value is the result.
  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override;

  virtual const GUID* GetGUID() const = 0;
  virtual HRESULT Post(std::unique_ptr<CCommand>& command, BOOL* merged) = 0;
  virtual HRESULT OnBeforeResult(CCommand* command, HRESULT result);
  virtual HRESULT OnAfterResult(CCommand* command, HRESULT result, HRESULT commandResult);
  virtual void OnCommandError(CCommand* command);
  virtual BOOL Start() = 0;
  virtual void Stop() = 0;

  // S_OK posted; E_PENDING absorbed by a command already here; S_FALSE
  // finished at once. A failure: refused, and `command` still holds it.
  HRESULT PostCommand(std::unique_ptr<CCommand>& command);
  // Any thread. The channels borrow the command: its processor keeps owning
  // it until the delivery.
  BOOL PostResult(CCommand* command, HRESULT result) { return results_.Post(command, result); }
  BOOL PostError(CCommand* command) { return errors_.Post(command, 0); }

  // The delivery of one pair on the owning thread; FALSE for a null command.
  // The command is freed as the delivery ends.
  BOOL ProcessCommandResult(CCommand* command, HRESULT result);
  BOOL ProcessCommandError(CCommand* command);

  CCommandMgr* GetCommandMgr() const { return manager_; }
  // The manager's stop event (null while the manager is stopped). Any thread.
  tessary::platform::Event* GetStopEvent() const;
  void SetObserver(CCommandProcessorObserver* observer) { observer_ = observer; }
  CCommandProcessorObserver* GetObserver() const { return observer_; }

 protected:
  virtual void DeleteCommand(std::unique_ptr<CCommand> command);
  // For the delivery hooks: `command` (the one being delivered) now belongs
  // to the delivery.
  void HoldForDelivery(std::unique_ptr<CCommand> command);
  HRESULT RegisterChannels(std::u16string_view resultName, std::u16string_view errorName);
  void TeardownChannels();

 private:
  // Immutable after construction.
  CCommandMgr* const manager_;
  // Frees the command a delivery held, when it held one.
  void EndDelivery(CCommand* command);

  // Owning thread.
  CCommandProcessorObserver* observer_ = nullptr;
  // The commands whose delivery is in progress (nested when a delivery pumps),
  // handed over by HoldForDelivery.
  std::vector<std::unique_ptr<CCommand>> held_;
  CCommandMessage results_{this, CCommandMessage::Kind::kResult};
  CCommandMessage errors_{this, CCommandMessage::Kind::kError};
};

}  // namespace QzGlobal
