#pragma once

// Sorts the tasks a load asks for by type and by the step each needs: a
// task already at the asked level is reported at once, one that another
// load is raising to that level waits for it (deferred), and the others go
// into one load statement per type and step, in type order (P2sp, Bt,
// Emule, Group, Magnet) and, within a type, BasicToMain, MainToFull,
// BasicToFull (groups: BasicToMain, BasicToFull, MainToFull), followed by
// the statements of the rows the type's tasks own, in the same order.
//
// Threads: owning thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/com/ComPtr.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CLoadTaskParameter.h"

namespace QzTessary {

class CLoadReporter;
class CTaskMgr;

// The load levels of CTaskBasic::GetLoadLevel.
inline constexpr uint32_t kMainLevel = 1;
inline constexpr uint32_t kFullLevel = 2;

struct DeferredLoad {
  tessary::platform::ComPtr<CTaskBasic> task;
  uint32_t level;
};

struct CLoadPlan {
  // `level` 0 asks for the main level, anything else for the full level.
  // Null entries and tasks of no known type are passed over.
  CLoadPlan(const CTaskMgr& taskMgr, std::span<CTaskBasic* const> tasks, uint32_t level, CLoadReporter& reporter);

  bool IsEmpty() const { return parameters.empty() && deferred.empty(); }

  uint32_t wantedLevel;
  std::vector<std::unique_ptr<CLoadTaskParameter>> parameters;
  std::vector<DeferredLoad> deferred;
};

}  // namespace QzTessary
