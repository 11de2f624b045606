/*
 * Carries a command through posting, holding and delivery on behalf of the concrete processors.
 * PostCommand hands it to the subclass's Post; its outcome later arrives as a window message,
 * whose drain calls back into ProcessCommandResult or ProcessCommandError. Both run the hooks,
 * tell the observer and then end the delivery, which frees the command if it is in held_.
 */
#include "foundation/command/CommandProcessor.h"

#include <algorithm>

#include "foundation/command/Command.h"
#include "foundation/command/CommandMgr.h"
#include "foundation/command/CommandProcessorObserver.h"

namespace QzGlobal {

CCommandProcessor::CCommandProcessor(CCommandMgr* manager) : manager_(manager) {}

BOOL CCommandProcessor::ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result, DWORD mapId) {
  // A channel that is not registered has id 0, so without this test message 0 would match it and
  // start a drain.
  if (mapId != 0 || message == 0) return FALSE;
  if (message == results_.GetMessageId()) {
    result = results_.Drain();
    return TRUE;
  }
  if (message == errors_.GetMessageId()) {
    result = errors_.Drain();
    return TRUE;
  }
  return FALSE;
}

// Any value other than S_OK makes ProcessCommandResult skip both the command's OnResult and
// OnAfterResult, and goes to the observer instead.
HRESULT CCommandProcessor::OnBeforeResult(CCommand*, HRESULT) { return S_OK; }

HRESULT CCommandProcessor::OnAfterResult(CCommand*, HRESULT, HRESULT) { return S_OK; }

void CCommandProcessor::OnCommandError(CCommand*) {}

HRESULT CCommandProcessor::PostCommand(std::unique_ptr<CCommand>& command) {
  // Borrowed for the observer: only this thread frees commands.
  CCommand* posted = command.get();
  // Done before Post, since a worker may pick the command up before Post returns. A refused
  // command keeps this processor set.
  posted->SetProcessor(this);
  BOOL merged = FALSE;
  HRESULT result = Post(command, &merged);
  if (result != S_OK) return result;
  if (observer_ != nullptr) observer_->OnCommandPosted(this, posted, merged);
  return merged ? E_PENDING : S_OK;
}

BOOL CCommandProcessor::ProcessCommandResult(CCommand* command, HRESULT result) {
  if (command == nullptr) return FALSE;
  HRESULT value = OnBeforeResult(command, result);
  // OnResult runs first, as an argument. With a `result` of E_FAIL and the default hooks, the
  // command sees E_FAIL while the observer gets S_OK.
  if (value == S_OK) value = OnAfterResult(command, result, command->OnResult(result));
  if (observer_ != nullptr) observer_->OnCommandResult(this, command, value);
  EndDelivery(command);
  return TRUE;
}

BOOL CCommandProcessor::ProcessCommandError(CCommand* command) {
  if (command == nullptr) return FALSE;
  OnCommandError(command);
  if (observer_ != nullptr) observer_->OnCommandError(this, command);
  EndDelivery(command);
  return TRUE;
}

tessary::platform::Event* CCommandProcessor::GetStopEvent() const { return manager_->GetStopEvent(); }

void CCommandProcessor::DeleteCommand(std::unique_ptr<CCommand>) {}  // freed as the parameter goes

void CCommandProcessor::HoldForDelivery(std::unique_ptr<CCommand> command) {
  if (command != nullptr) held_.push_back(std::move(command));
}

void CCommandProcessor::EndDelivery(CCommand* command) {
  auto held = std::find_if(held_.begin(), held_.end(),
                           [command](const std::unique_ptr<CCommand>& entry) { return entry.get() == command; });
  // A command that is not held here belongs to someone else and is left alone.
  if (held == held_.end()) return;
  std::unique_ptr<CCommand> delivered = std::move(*held);
  // The entry goes before the command is deleted, so held_ is already in order if DeleteCommand or
  // a destructor comes back to it.
  held_.erase(held);
  DeleteCommand(std::move(delivered));
}

HRESULT CCommandProcessor::RegisterChannels(std::u16string_view resultName, std::u16string_view errorName) {
  HRESULT result = results_.Register(resultName);
  HRESULT error = errors_.Register(errorName);
  // Both channels are registered even if the first fails; the result channel's failure takes
  // precedence.
  return FAILED(result) ? result : error;
}

void CCommandProcessor::TeardownChannels() {
  results_.Teardown();
  errors_.Teardown();
}

}  // namespace QzGlobal
