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
// - Post: take a command (merge, queue or start it); a value other than S_OK
//   makes PostCommand delete the command.
// - OnBeforeResult: before a delivery; a failure skips the command's OnResult.
// - OnAfterResult: after OnResult; its value goes to the observer.
// - OnCommandError: before an error delivery.
// - DeleteCommand: how a delivered or abandoned command is freed.
// - Start, Stop.

#include <string_view>

#include "foundation/command/CommandMessage.h"
#include "platform/com/Guid.h"
#include "platform/com/MessageMap.h"
#include "tessary/WinTypes.h"

namespace tessary::platform {
class Event;
}  // namespace tessary::platform

namespace QzGlobal {

class CCommand;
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
  virtual HRESULT Post(CCommand* command, BOOL* merged) = 0;
  virtual HRESULT OnBeforeResult(CCommand* command, HRESULT result);
  virtual HRESULT OnAfterResult(CCommand* command, HRESULT result, HRESULT commandResult);
  virtual void OnCommandError(CCommand* command);
  virtual BOOL Start() = 0;
  virtual void Stop() = 0;

  // S_OK posted; E_PENDING absorbed by a command already here; any other
  // value: refused, and the command has been deleted.
  HRESULT PostCommand(CCommand* command);
  // Any thread.
  BOOL PostResult(CCommand* command, HRESULT result) { return results_.Post(command, result); }
  BOOL PostError(CCommand* command) { return errors_.Post(command, 0); }

  // The delivery of one pair on the owning thread; FALSE for a null command.
  BOOL ProcessCommandResult(CCommand* command, HRESULT result);
  BOOL ProcessCommandError(CCommand* command);

  CCommandMgr* GetCommandMgr() const { return manager_; }
  // The manager's stop event (null while the manager is stopped). Any thread.
  tessary::platform::Event* GetStopEvent() const;
  void SetObserver(CCommandProcessorObserver* observer) { observer_ = observer; }
  CCommandProcessorObserver* GetObserver() const { return observer_; }

 protected:
  virtual void DeleteCommand(CCommand* command);
  HRESULT RegisterChannels(std::u16string_view resultName, std::u16string_view errorName);
  void TeardownChannels();

 private:
  // Immutable after construction.
  CCommandMgr* const manager_;
  // Owning thread.
  CCommandProcessorObserver* observer_ = nullptr;
  CCommandMessage results_{this, CCommandMessage::Kind::kResult};
  CCommandMessage errors_{this, CCommandMessage::Kind::kError};
};

}  // namespace QzGlobal
