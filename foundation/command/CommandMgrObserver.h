#pragma once
// What the command manager reports to its owner, on the owning thread. The
// command passed is alive during the call and deleted right after it.
// OnCommandResult receives the processor's value (0 on the normal path),
// not the command's own outcome: owners that need that take it from the
// command's callback.

#include "tessary/WinTypes.h"

namespace QzGlobal {

class CCommand;

class CCommandMgrObserver {
 public:
  virtual ~CCommandMgrObserver() = default;
  virtual void OnStarted() = 0;
  virtual void OnStopping() = 0;
  virtual void OnCommandPosted(CCommand* command, BOOL merged) = 0;
  virtual void OnCommandResult(CCommand* command, HRESULT result) = 0;
  virtual void OnCommandError(CCommand* command) = 0;
};

}  // namespace QzGlobal
