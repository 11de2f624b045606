/*
 * Passes a free command's completion on to its free processor; when GetProcessor yields none of
 * that type, Complete just answers FALSE.
 */
#include "foundation/command/FreeCommand.h"

#include "foundation/command/FreeCommandProcessor.h"

namespace QzGlobal {

BOOL CFreeCommand::Complete(HRESULT result) {
  CFreeCommandProcessor* processor = GetFreeProcessor();
  return processor != nullptr ? processor->CompleteCommand(this, result) : FALSE;
}

CFreeCommandProcessor* CFreeCommand::GetFreeProcessor() const {
  return dynamic_cast<CFreeCommandProcessor*>(GetProcessor());
}

}  // namespace QzGlobal
