/*
 * Turns a snapshot of a group's queue into a list of steps, in two variants. PlanInOrder spends
 * the limit from the front and requeues Started members behind the point where it ran out.
 * PlanSmartMove first walks the queue to count busy members and requeue surplus or stalled ones,
 * then fills the remaining slots. Indexes in the plan refer to the caller's snapshot even after a
 * rotation.
 */
#include "tasktypes/group/GroupScheduleRules.h"

#include "task/TaskStatus.h"

namespace QzTessary {

namespace {

bool IsRunning(const ScheduleMember& m) {
  return m.status == TS_Started || m.status == TS_StartPending || m.status == TS_StopPending ||
         (m.status == TS_StartWaiting && m.hasEngineTask);
}

bool IsStartable(const ScheduleMember& m) { return m.status == TS_StartWaiting && !m.hasEngineTask; }

// Milliseconds since the last receive change, modulo the tick's wrap.
uint64_t QuietFor(const ScheduleMember& m, uint32_t now) { return static_cast<uint32_t>(now - m.lastReceiveChangeTick); }

// A requeued member waits with its engine task kept.
void Requeue(ScheduleMember& m) { m.status = TS_StartWaiting; }

}  // namespace

SchedulePlan PlanInOrder(std::span<const ScheduleMember> queue, uint32_t limit) {
  SchedulePlan plan;
  size_t i = 0;
  // The index outlives the loop and marks where the limit was used up. With limit 2 and a queue of
  // Started, Stopped, startable, Started, member 0 is counted, 1 is passed over, 2 starts and the
  // next loop requeues 3.
  for (uint32_t counted = 0; i < queue.size() && counted < limit; ++i) {
    if (IsStartable(queue[i])) {
      plan.steps.push_back({i, ScheduleAction::kStart});
      ++counted;
    } else if (IsRunning(queue[i])) {
      ++counted;
    }
  }
  for (; i < queue.size(); ++i)
    if (queue[i].status == TS_Started) plan.steps.push_back({i, ScheduleAction::kRequeueForLimit});
  return plan;
}

SchedulePlan PlanSmartMove(std::span<const ScheduleMember> snapshot, uint32_t limit, uint32_t timeoutSeconds,
                           uint32_t now) {
  SchedulePlan plan;
  // Requeues are applied to this copy, so later tests see them: a requeued member that still has
  // its engine task is neither a fresh candidate nor startable.
  std::vector<ScheduleMember> queue(snapshot.begin(), snapshot.end());
  const uint64_t timeoutMs = uint64_t{timeoutSeconds} * 1000;
  const size_t n = queue.size();
  auto isFresh = [&](const ScheduleMember& m) {
    return IsStartable(m) || m.status == TS_StartPending ||
           (m.status == TS_Started && m.loaded && QuietFor(m, now) < timeoutMs);
  };
  uint32_t active = 0, fresh = 0;
  size_t cursor = 0;
  std::vector<size_t> moved;
  size_t first = 0;
  while (first < n && queue[first].status != TS_Started && queue[first].status != TS_StartPending) ++first;
  if (first == n) first = 0;
  for (size_t i = first; i < n; ++i) {
    ScheduleMember& t = queue[i];
    if (active >= limit && t.status == TS_Started && !t.complete) {
      plan.steps.push_back({i, ScheduleAction::kRequeueForLimit});
      Requeue(t);
      continue;
    }
    if (t.status == TS_StartPending) {
      ++active;
      continue;
    }
    if (!t.loaded || t.status != TS_Started) continue;
    if (QuietFor(t, now) <= timeoutMs) {
      if (!t.complete) ++active;
      continue;
    }
    // Stalled: look for candidates to take its slot.
    for (; cursor < n && fresh < limit; ++cursor) {
      if (isFresh(queue[cursor]) && ++fresh == limit) break;
    }
    // The break leaves the cursor on the member that brought fresh up to the limit. With limit 2
    // and members stalled, startable, startable, it stops at 2; member 0 is requeued, the order
    // becomes 1, 2, 0, and members 1 and 2 start.
    if (cursor < n) {
      plan.steps.push_back({i, ScheduleAction::kRequeueForLowSpeed});
      Requeue(t);
      moved.push_back(i);
      ++cursor;
    } else {
      cursor = n;
      ++fresh;
      ++active;
    }
  }
  std::vector<size_t> order;
  if (!moved.empty()) {
    std::vector<bool> isMoved(n, false);
    for (size_t i : moved) isMoved[i] = true;
    for (size_t i = 0; i < n; ++i)
      if (!isMoved[i]) order.push_back(i);
    order.insert(order.end(), moved.begin(), moved.end());
  } else {
    for (size_t i = 0; i < n; ++i) order.push_back(i);
  }
  for (size_t k = 0, c = active; k < n && c < limit; ++k) {
    if (IsStartable(queue[order[k]])) {
      plan.steps.push_back({order[k], ScheduleAction::kStart});
      ++c;
    }
  }
  if (!moved.empty()) plan.order = std::move(order);
  return plan;
}

}  // namespace QzTessary
