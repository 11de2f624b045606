/*
 * Holds three scheduling numbers that are set and read together, with arguments checked before
 * anything is written.
 */
#include "category/scheduler/CScheduleStrategy.h"

#include "tessary/ResultCodes.h"

namespace QzTessary {

HRESULT CScheduleStrategy::Set(ULONG viewType, ULONG maxRunningTasks, ULONG stallSeconds) {
  // The scheduler runs in the normal or the unfinished view only.
  if (viewType != 0 && viewType != 2) return E_INVALIDARG;
  // Reached only with an accepted view type, so a rejected call leaves all three former values in
  // place.
  viewType_ = viewType;
  maxRunningTasks_ = maxRunningTasks;
  stallSeconds_ = stallSeconds;
  return S_OK;
}

HRESULT CScheduleStrategy::Get(ULONG* viewType, ULONG* maxRunningTasks, ULONG* stallSeconds) const {
  if (viewType == nullptr || maxRunningTasks == nullptr || stallSeconds == nullptr) return E_INVALIDARG;
  *viewType = viewType_;
  *maxRunningTasks = maxRunningTasks_;
  *stallSeconds = stallSeconds_;
  return S_OK;
}

}  // namespace QzTessary
