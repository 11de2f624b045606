/*
 * Routes each posted command to a processor, and brings the processors up and down around a shared
 * stop event. Start creates the event before any processor runs, and its presence is what
 * ExecuteCommand takes as "started". Completion comes back through ProcessWindowMessage, which
 * offers the window message to each processor until one claims it; what the processors report on
 * the way is passed to the manager's observer. Stop signals the event first, then stops the
 * processors, and gives up ownership of whatever a let-go worker may still use.
 */
#include "foundation/command/CommandMgr.h"

#include <algorithm>

#include "foundation/command/Command.h"
#include "foundation/command/CommandGuids.h"
#include "foundation/command/CommandMgrDriver.h"
#include "foundation/command/CommandMgrObserver.h"
#include "foundation/command/SerialCommandProcessor.h"
#include "platform/message/MessageLoop.h"
#include "tessary/ResultCodes.h"

namespace QzGlobal {
namespace {

// TRUE when a stop had to let the processor's worker go: whatever that
// worker may touch must stay alive.
bool WorkerLetGo(const std::unique_ptr<CCommandProcessor>& processor) {
  // The list holds base pointers; a processor that is not a serial one counts as not let go.
  auto* serial = dynamic_cast<CSerialCommandProcessor*>(processor.get());
  return serial != nullptr && serial->WorkerDetached();
}

}  // namespace

CCommandMgr::CCommandMgr(CCommandMgrDriver* driver) : driver_(driver), freeProcessor_(this) {}

CCommandMgr::~CCommandMgr() {
  // The observer still hears OnStopping from this call, so it must outlive the manager or be unset
  // before.
  Stop();
  observer_ = nullptr;
  for (std::unique_ptr<CCommandProcessor>& processor : processors_) {
    // What a let-go worker may still touch stays alive: that one leaks.
    if (WorkerLetGo(processor)) static_cast<void>(processor.release());
  }
  // Before the free processor and the stop event go, as members would not.
  processors_.clear();
}

BOOL CCommandMgr::AddProcessor(std::unique_ptr<CCommandProcessor>& processor) {
  for (const std::unique_ptr<CCommandProcessor>& registered : processors_) {
    if (*registered->GetGUID() == *processor->GetGUID()) return FALSE;
  }
  // Set before the move, which leaves `processor` null. Start is what starts the processor, so one
  // added later waits for the next Start.
  processor->SetObserver(this);
  processors_.push_back(std::move(processor));
  return TRUE;
}

BOOL CCommandMgr::Start() {
  owningThread_.emplace();
  // Manual reset, so that one Set releases every waiter and the event stays signalled for those
  // that look later.
  stopEvent_ = std::make_unique<tessary::platform::Event>(tessary::platform::EventReset::kManual);
  for (const std::unique_ptr<CCommandProcessor>& processor : processors_) {
    if (!processor->Start()) {
      // Also reaches the processors whose Start failed or was never called, so their Stop must
      // cope with that. The observer then gets OnStopping without a preceding OnStarted.
      Stop();
      return FALSE;
    }
  }
  freeProcessor_.SetObserver(this);
  if (!freeProcessor_.Start()) {
    Stop();
    return FALSE;
  }
  if (observer_ != nullptr) observer_->OnStarted();
  return TRUE;
}

void CCommandMgr::Stop() {
  CheckOwningThread();
  // OnStopping or a processor's Stop may lead back here; the outer call finishes the work.
  if (stopping_) return;
  stopping_ = true;
  if (observer_ != nullptr) observer_->OnStopping();
  // Signalled before the first processor is stopped, so all workers wind down together instead of
  // one after another.
  if (stopEvent_ != nullptr) stopEvent_->Set();
  freeProcessor_.AbortThreadCommands();
  for (const std::unique_ptr<CCommandProcessor>& processor : processors_) processor->Stop();
  freeProcessor_.Stop();
  // A worker or thread command that was let go may still wait on the event.
  if (std::any_of(processors_.begin(), processors_.end(), WorkerLetGo) || freeProcessor_.HasLetGoThreadCommands()) {
    // Leaks the event on purpose. The member becomes null either way, so ExecuteCommand refuses
    // commands from here on.
    static_cast<void>(stopEvent_.release());
  } else {
    stopEvent_.reset();
  }
  stopping_ = false;
}

HRESULT CCommandMgr::ExecuteCommand(std::unique_ptr<CCommand>& command) {
  CheckOwningThread();
  // A stopped kernel would start a free command's thread that nobody stops
  // and keep a command that nothing ever delivers or frees.
  if (stopEvent_ == nullptr) return KRN_E_NOT_INITIALIZED;
  // Tested before the registered processors, so a free command never reaches one of them.
  if (command->IsKindOf(FREE_COMMAND_GUID)) return freeProcessor_.PostCommand(command);
  for (const std::unique_ptr<CCommandProcessor>& processor : processors_) {
    // The first match in registration order wins, whatever the answer: a refusal is returned and
    // no later processor is tried.
    if (command->IsKindOf(*processor->GetGUID())) return processor->PostCommand(command);
  }
  return S_FALSE;
}

BOOL CCommandMgr::IsBusy() const {
  CheckOwningThread();
  for (const std::unique_ptr<CCommandProcessor>& processor : processors_) {
    auto* serial = dynamic_cast<CSerialCommandProcessor*>(processor.get());
    if (serial != nullptr && !serial->IsIdle()) return TRUE;
  }
  return freeProcessor_.GetRunningCount() != 0 ? TRUE : FALSE;
}

BOOL CCommandMgr::IsCommandKindPending(REFGUID guid) const {
  CheckOwningThread();
  for (const std::unique_ptr<CCommandProcessor>& processor : processors_) {
    auto* serial = dynamic_cast<CSerialCommandProcessor*>(processor.get());
    if (serial != nullptr && serial->HasCommandOfKind(guid)) return TRUE;
  }
  return freeProcessor_.HasRunningCommandOfKind(guid);
}

size_t CCommandMgr::GetQueueRoom(REFGUID processorGuid) const {
  CheckOwningThread();
  CSerialCommandProcessor* serial = FindSerialProcessor(processorGuid);
  return serial != nullptr ? serial->GetQueueRoom() : 0;
}

BOOL CCommandMgr::WaitForQueueRoom(REFGUID processorGuid, DWORD timeoutMs) {
  CheckOwningThread();
  CSerialCommandProcessor* serial = FindSerialProcessor(processorGuid);
  if (serial == nullptr) return FALSE;
  // The second condition ends the wait early: once the processor accepts nothing more, waiting out
  // `timeoutMs` would gain nothing.
  auto hasRoom = [serial] { return serial->GetQueueRoom() != 0 || !serial->IsAcceptingCommands(); };
  tessary::platform::RunUntil(hasRoom, timeoutMs);
  // Asked again because the pump may have ended for lack of acceptance or time. With room for 3
  // this gives TRUE; with a closed queue and room 0, FALSE.
  return serial->GetQueueRoom() != 0 ? TRUE : FALSE;
}

CSerialCommandProcessor* CCommandMgr::FindSerialProcessor(REFGUID processorGuid) const {
  for (const std::unique_ptr<CCommandProcessor>& processor : processors_) {
    // A processor with this id that is not serial gives null too, so callers treat it like an
    // unknown id.
    if (*processor->GetGUID() == processorGuid) return dynamic_cast<CSerialCommandProcessor*>(processor.get());
  }
  return nullptr;
}

CNotifyWindow* CCommandMgr::GetNotifyWindow() const {
  return driver_ != nullptr ? driver_->GetNotifyWindow() : nullptr;
}

BOOL CCommandMgr::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                       DWORD mapId) {
  if (mapId != 0) return FALSE;
  for (const std::unique_ptr<CCommandProcessor>& processor : processors_) {
    // Stops at the first claim, as `result` then holds that processor's answer.
    if (processor->ProcessWindowMessage(window, message, wParam, lParam, result, mapId)) return TRUE;
  }
  return freeProcessor_.ProcessWindowMessage(window, message, wParam, lParam, result, mapId);
}

void CCommandMgr::OnProcessorStarted(CCommandProcessor*) {}

void CCommandMgr::OnProcessorStopping(CCommandProcessor*) {}

void CCommandMgr::OnCommandPosted(CCommandProcessor*, CCommand* command, BOOL merged) {
  if (observer_ != nullptr) observer_->OnCommandPosted(command, merged);
}

void CCommandMgr::OnCommandResult(CCommandProcessor*, CCommand* command, HRESULT result) {
  if (observer_ != nullptr) observer_->OnCommandResult(command, result);
}

void CCommandMgr::OnCommandError(CCommandProcessor*, CCommand* command) {
  if (observer_ != nullptr) observer_->OnCommandError(command);
}

}  // namespace QzGlobal
