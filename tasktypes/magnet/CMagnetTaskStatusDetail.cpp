/*
 * Answers interface queries for a magnet task's status detail and reports changes of its resource
 * counts as event bits.
 */
#include "tasktypes/magnet/CMagnetTaskStatusDetail.h"

#include "task/SetIfChanged.h"

namespace QzTessary {

std::span<const tessary::platform::InterfaceEntry> CMagnetTaskStatusDetail::InterfaceMap() {
  using tessary::platform::InterfaceEntryFor;
  // Static, because the returned span points into it. The second entry answers the base interface
  // id with the magnet interface.
  static constexpr tessary::platform::InterfaceEntry kMap[] = {
      InterfaceEntryFor<CMagnetTaskStatusDetail, IMagnetTaskStatusDetail>(),
      InterfaceEntryFor<CMagnetTaskStatusDetail, IMagnetTaskStatusDetail>(IID_ITaskStatusDetail),
      tessary::platform::ImplementationEntry<CTaskStatusDetail>(),
  };
  return kMap;
}

uint32_t CMagnetTaskStatusDetail::SetResourceCounts(uint32_t usingResources, uint32_t totalResources) {
  uint32_t mask = 0;
  if (AssignIfChanged(usingResourceCount_, usingResources)) mask |= kMagnetDetailUsingResourceCount;
  // Counts going from 2 and 5 to 2 and 7 give 0x2 alone; equal counts give 0.
  if (AssignIfChanged(totalResourceCount_, totalResources)) mask |= kMagnetDetailTotalResourceCount;
  return mask;
}

}  // namespace QzTessary
