#pragma once

// Where a level load reports: each task that reached the asked level, with
// its main object, and then the end of the load, once.
//
// Threads: owning thread only.

#include "tessary/WinTypes.h"

namespace QzTessary {

class CTask;

class CLoadReporter {
 public:
  virtual ~CLoadReporter() = default;
  virtual void OnTaskLoaded(CTask* main) = 0;
  virtual void OnComplete(HRESULT result) = 0;
};

}  // namespace QzTessary
