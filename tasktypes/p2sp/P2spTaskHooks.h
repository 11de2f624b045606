#pragma once

// What a P2sp task takes from its full-object half, which lives beside it:
// making the full object, the values it adds to the engine task and to the
// stored rows, and the content-id calculation of a finished download. The
// kernel fills one instance at start and hands it to the P2sp creator and
// row reader, which give it to every task they make. A hook left null is
// skipped: the task then lives at the main level only, the engine task gets
// no cookie, the rows keep their defaults, the content id stays unknown.
//
// Threads: set before the first task is made; read on the owning thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/com/ComPtr.h"
#include "tessary/WinTypes.h"

namespace QzGlobal {
class CStorageValueVector;
}

namespace QzTessary {

class CP2spTask;
class CTaskExtra;

struct P2spTaskHooks {
  // Makes the full object of `task` and links it (CTask::SetExtra).
  HRESULT (*makeExtra)(CP2spTask& task, tessary::platform::ComPtr<CTaskExtra>& full) = nullptr;
  // Starts computing the content id of `task`'s finished file.
  HRESULT (*calculateCid)(CP2spTask& task) = nullptr;
  // The cookie the engine task is created with.
  std::u16string (*cookie)(CTaskExtra& full) = nullptr;
  // The engine confirmed a property: bit 0 the Cid, 1 the Gcid, 2 the size.
  void (*setPropertyVerified)(CTaskExtra& full, uint32_t bit) = nullptr;
  // The full object's values in the rows of a task being committed: the
  // TaskBase row (statement 0) and the P2spTask row (statement 1).
  void (*bindCreateRows)(CTaskExtra& full, QzGlobal::CStorageValueVector& taskBase,
                         QzGlobal::CStorageValueVector& p2spTask) = nullptr;
  // The full object's columns of a loaded row, from `column` on.
  HRESULT (*readFullColumns)(CTaskExtra& full, const QzGlobal::CStorageValueVector& row, size_t column) = nullptr;
};

}  // namespace QzTessary
