#pragma once

// What a P2sp task takes from its full-object half, which lives beside it:
// making the full object of a task, and the content-id calculation of a
// finished download. The kernel fills one instance at start and hands it to
// the P2sp creator and row reader, which give it to every task they make.
// A hook left null is skipped: the task then lives at the main level only,
// or keeps its content id unknown.
//
// Threads: set before the first task is made; read on the owning thread.

#include "platform/com/ComPtr.h"
#include "tessary/WinTypes.h"

namespace QzTessary {

class CP2spTask;
class CTaskExtra;

struct P2spTaskHooks {
  // Makes the full object of `task` and links it (CTask::SetExtra).
  HRESULT (*makeExtra)(CP2spTask& task, tessary::platform::ComPtr<CTaskExtra>& full) = nullptr;
  // Starts computing the content id of `task`'s finished file.
  HRESULT (*calculateCid)(CP2spTask& task) = nullptr;
};

}  // namespace QzTessary
