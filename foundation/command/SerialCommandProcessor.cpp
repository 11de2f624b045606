/*
 * Runs queued commands on one worker thread and brings them back to the owning thread. Post merges
 * or enqueues; WorkerLoop pops a command, runs or skips it, moves it to the delivered ones and
 * posts its result, upon which OnBeforeResult takes it from there. A command whose Execute returns
 * FALSE goes through the error channel instead and ends the worker. Once Stop has had to let a
 * worker go, no later Start succeeds.
 */
#include "foundation/command/SerialCommandProcessor.h"

#include <string>

#include "foundation/command/CommandFlags.h"
#include "foundation/command/CommandProcessorObserver.h"
#include "foundation/command/SerialCommand.h"

namespace QzGlobal {

CSerialCommandProcessor::CSerialCommandProcessor(CCommandMgr* manager, const GUID* guid)
    : CCommandProcessor(manager), guid_(guid), queue_(this) {}

CSerialCommandProcessor::~CSerialCommandProcessor() = default;

HRESULT CSerialCommandProcessor::Post(std::unique_ptr<CCommand>& command, BOOL* merged) {
  *merged = FALSE;
  auto* serial = dynamic_cast<CSerialCommand*>(command.get());
  if (serial == nullptr || queue_.IsClosed()) return E_FAIL;
  DWORD flags = serial->GetFlags();
  if ((flags & (COMMAND_FLAG_MERGE_AT_HEAD | COMMAND_FLAG_MERGE_ANYWHERE)) != 0) {
    CSerialCommand* absorber = queue_.TryMerge(serial);
    *merged = absorber != nullptr ? TRUE : FALSE;
    // Merged but not owned by the absorber, the command is queued as well and gets a result of its
    // own; RunsNow decides whether it also runs.
    if (absorber != nullptr && (flags & COMMAND_FLAG_OWNED_BY_ABSORBER) != 0) {
      absorber->AdoptAbsorbed(std::move(command));
      return S_OK;
    }
  }
  std::unique_ptr<CSerialCommand> queued(static_cast<CSerialCommand*>(command.release()));
  if (queue_.Enqueue(queued)) return S_OK;
  // The worker may close the queue after the IsClosed test above, so a refusal is still possible
  // here and the command goes back to the poster.
  command = std::move(queued);
  return E_FAIL;
}

HRESULT CSerialCommandProcessor::OnBeforeResult(CCommand*, HRESULT) {
  std::unique_ptr<CSerialCommand> delivered = queue_.PopDelivered();
  if (delivered == nullptr) return E_FAIL;
  HoldForDelivery(std::move(delivered));
  return S_OK;
}

void CSerialCommandProcessor::OnCommandError(CCommand* command) {
  if (auto* serial = dynamic_cast<CSerialCommand*>(command)) HoldForDelivery(queue_.TakeFailed(serial));
}

BOOL CSerialCommandProcessor::Start() {
  if (workerDetached_) return FALSE;  // a new worker would share the queue with the one let go
  char16_t guidText[63] = {};
  StringFromGUID2(*guid_, guidText, 63);
  if (FAILED(RegisterChannels(u"OmbRel.Tessary.SerialCommandProcessor.ResultMessage" + std::u16string(guidText),
                              u"OmbRel.Tessary.SerialCommandProcessor.ErrorMessage" + std::u16string(guidText)))) {
    return FALSE;
  }
  // The queue must be ready before the thread starts, because the worker pops from it straight
  // away.
  if (!queue_.Init()) return FALSE;
  aborting_ = false;
  if (!thread_.Start(this, 0, 1)) {
    queue_.Close();
    return FALSE;
  }
  if (GetObserver() != nullptr) GetObserver()->OnProcessorStarted(this);
  return TRUE;
}

void CSerialCommandProcessor::Stop() {
  if (GetObserver() != nullptr) GetObserver()->OnProcessorStopping(this);
  if (workerDetached_) return;  // the worker let go may still use all of it
  if (thread_.IsStarted() && !thread_.Wait(stopWaitMs_)) {
    // Raised only after the first wait has run out; WorkerLoop looks at the abort state between
    // commands, so the loop does not interrupt an Execute in progress.
    aborting_ = true;
    if (!thread_.Wait(kAbortWaitMs)) {
      // The worker may still use the queue, the channels and its command:
      // leave all of them alive.
      thread_.Close();
      workerDetached_ = true;
      return;
    }
  }
  thread_.Close();
  leftUnrunAtStop_ = queue_.CountUnrun([this](const CSerialCommand& command) { return RunsNow(command, TRUE) != FALSE; });
  queue_.Teardown();
  TeardownChannels();
  aborting_ = false;
}

DWORD CSerialCommandProcessor::Run(DWORD parameter, DWORD kind) {
  if (kind > 1) return 1;
  return WorkerLoop(parameter);
}

DWORD CSerialCommandProcessor::WorkerLoop(DWORD) {
  BOOL stopping = FALSE;
  size_t remaining = 0;
  bool popped = queue_.Pop(&stopping, &remaining) != FALSE;
  while (popped && !IsAborting()) {
    CSerialCommand* command = queue_.GetCurrent();
    BeforeExecute(command, remaining);
    BOOL runs = RunsNow(*command, stopping);
    if (runs && !command->Execute()) {
      OnWorkerEnd(TRUE);
      // PostError comes last: from then on the owning thread may free the command, so the worker
      // must have let go of it, and the queue is closed to new posts by then.
      queue_.Close();
      queue_.ClearCurrent();
      PostError(command);
      return 1;
    }
    AfterExecute(command, runs, remaining);
    // Moved before the result is posted, since the owning thread may handle the message at once
    // and OnBeforeResult fails when it finds nothing delivered.
    queue_.MoveCurrentToDelivered();
    DeliverResult(command);
    remaining = 0;
    popped = queue_.Pop(&stopping, &remaining) != FALSE;
  }
  OnWorkerEnd(FALSE);
  queue_.Close();
  if (stopping || IsAborting()) return 0;
  queue_.ClearCurrent();
  return 1;
}

void CSerialCommandProcessor::BeforeExecute(CSerialCommand*, size_t) {}

void CSerialCommandProcessor::AfterExecute(CSerialCommand*, BOOL, size_t) {}

void CSerialCommandProcessor::DeliverResult(CSerialCommand* command) { PostResult(command, S_OK); }

void CSerialCommandProcessor::OnWorkerEnd(BOOL) {}

BOOL CSerialCommandProcessor::RunsAtStop(const CSerialCommand& command) const {
  return (command.GetFlags() & COMMAND_FLAG_RUN_AT_STOP) != 0 ? TRUE : FALSE;
}

BOOL CSerialCommandProcessor::RunsNow(const CSerialCommand& command, BOOL stopping) const {
  // With `stopping` TRUE, an unmerged command runs only if RunsAtStop agrees; a merged one without
  // COMMAND_FLAG_RUN_WHEN_MERGED is skipped in either case, and WorkerLoop still delivers it.
  bool merged = command.IsMerged() && (command.GetFlags() & COMMAND_FLAG_RUN_WHEN_MERGED) == 0;
  bool stopped = stopping && !RunsAtStop(command);
  return !merged && !stopped ? TRUE : FALSE;
}

}  // namespace QzGlobal
