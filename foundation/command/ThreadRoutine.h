#pragma once
// The body of a worker thread: a serial processor's worker loop, or a thread
// command's work. Run is called on the new thread; a kind above 1 runs
// nothing and answers 1.

#include "tessary/WinTypes.h"

namespace QzCommon {

class CThreadRoutine {
 public:
  virtual ~CThreadRoutine() = default;
  virtual DWORD Run(DWORD parameter, DWORD kind) = 0;
};

}  // namespace QzCommon
