/*
 * Derives a group's status from per-status counts by testing the cases in a fixed order, then lets
 * the group's current status hold back some results.
 */
#include "tasktypes/group/GroupStatusRules.h"

#include "task/TaskStatus.h"

namespace QzTessary {

uint32_t ComputeGroupStatus(uint32_t current, const GroupStatusCounts& counts) {
  const auto& all = counts.all;
  const auto& chosen = counts.chosen;
  // These two tests must come before the next one, which would turn the same pending counts into
  // Started.
  if (all[TS_StartPending] > 0 && current == TS_StartPending) return TS_StartPending;
  if (all[TS_StopPending] > 0 && current == TS_StopPending) return TS_StopPending;
  if (all[TS_Started] > 0 || all[TS_StartWaiting] > 0 || all[TS_PreDownloading] > 0 || all[TS_StartPending] > 0 ||
      all[TS_StopPending] > 0)
    return TS_Started;
  if (chosen[TS_Stopped] > 0 || chosen[TS_StandBy] > 0) return TS_Stopped;
  if (chosen[TS_Failed] > 0) return TS_Failed;
  // With nothing chosen, 0 + 0 equals a total of 0.
  if (chosen[TS_Succeeded] + chosen[TS_Seeding] == counts.chosenTotal) return TS_Succeeded;
  return TS_Unknown;
}

uint32_t AppliedGroupStatus(uint32_t current, uint32_t computed) {
  if (current == TS_StartWaiting && (computed == TS_Started || computed == TS_Stopped)) return current;
  if (current == TS_StopPending && computed == TS_Started) return current;
  return computed;
}

}  // namespace QzTessary
