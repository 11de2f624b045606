// CTaskBasic's stop slot: the stop command decides at once or waits posted.

#include <memory>

#include "foundation/command/CommandMgr.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "task/start/CTaskBasicStopCommand.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

// Initialize only asks for the stop; the posted command then polls until the status leaves
// TS_StopPending and calls the callback.
HRESULT CTaskBasic::Stop(ITaskBasicStopCallback* callback, ULONG cookie) {
  owningThread_.DCheckCalledOnOwningThread();
  auto command = std::make_unique<CTaskBasicStopCommand>();
  command->SetCallback(callback, static_cast<ITaskBasic*>(this), cookie);
  HRESULT result = command->Initialize(this);
  // A 1 means the callback has already heard S_OK, while a failure is only returned; both drop the
  // command here, and only 0 needs posting.
  if (result != 0) return result;
  QzGlobal::CCommandMgr* commandMgr = GetTaskMgr() != nullptr ? GetTaskMgr()->GetCommandMgr() : nullptr;
  if (commandMgr == nullptr) {
    tessary::platform::LogCause("no command manager: a stop cannot wait for the engine");
    return E_FAIL;
  }
  result = commandMgr->ExecuteCommand(command);
  if (FAILED(result)) tessary::platform::LogCause("the stop command was refused");
  return result;
}

}  // namespace QzTessary
