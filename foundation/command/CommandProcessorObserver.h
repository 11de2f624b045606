#pragma once
// What a processor reports, on the owning thread. The command manager is
// every processor's observer and passes the command events on to its owner.

#include "tessary/WinTypes.h"

namespace QzGlobal {

class CCommand;
class CCommandProcessor;

class CCommandProcessorObserver {
 public:
  virtual ~CCommandProcessorObserver() = default;
  virtual void OnProcessorStarted(CCommandProcessor* processor) = 0;
  virtual void OnProcessorStopping(CCommandProcessor* processor) = 0;
  virtual void OnCommandPosted(CCommandProcessor* processor, CCommand* command, BOOL merged) = 0;
  virtual void OnCommandResult(CCommandProcessor* processor, CCommand* command, HRESULT result) = 0;
  virtual void OnCommandError(CCommandProcessor* processor, CCommand* command) = 0;
};

}  // namespace QzGlobal
