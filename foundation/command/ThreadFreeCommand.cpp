/*
 * Gives a command a thread of its own. Execute makes the abort event before the thread starts, so
 * the work can watch it from its first step. The outcome is posted under the lock LetGo takes to
 * set its flag.
 */
#include "foundation/command/ThreadFreeCommand.h"

#include "foundation/command/CommandProcessor.h"

namespace QzGlobal {

HRESULT CThreadFreeCommand::Execute() {
  if (!Prepare()) return E_FAIL;
  return thread_.Start(this, 0, 1) ? S_OK : E_FAIL;
}

DWORD CThreadFreeCommand::Run(DWORD, DWORD kind) {
  if (kind > 1) return 1;
  RunThread();
  return 0;
}

void CThreadFreeCommand::Abort() {
  if (abortEvent_ != nullptr) abortEvent_->Set();
}

BOOL CThreadFreeCommand::Prepare() {
  abortEvent_ = std::make_unique<tessary::platform::Event>(tessary::platform::EventReset::kManual);
  return TRUE;
}

void CThreadFreeCommand::Cleanup() { abortEvent_.reset(); }

void CThreadFreeCommand::LetGo() {
  {
    tessary::platform::MutexLock lock(postLock_);
    letGo_ = true;
  }
  thread_.Close();
}

BOOL CThreadFreeCommand::PostFromThread(HRESULT result, BOOL error) {
  tessary::platform::MutexLock lock(postLock_);  // held while posting, so LetGo waits for a post under way
  // After LetGo a late thread gets FALSE here and never reaches the processor.
  if (letGo_) return FALSE;
  CCommandProcessor* processor = GetProcessor();
  return error ? processor->PostError(this) : processor->PostResult(this, result);
}

}  // namespace QzGlobal
