#include "category/scheduler/CStartScheduler.h"

#include <vector>

#include "category/scheduler/IScheduleView.h"
#include "platform/time/TimeFunctions.h"
#include "task/TaskStatus.h"

namespace QzTessary {

namespace {

bool IsRunningStatus(uint32_t status) { return status == TS_Started || status == TS_StartPending; }

// A waiting task that a start would really run: a requeued one keeps its
// engine task and waits for its own restart.
bool IsStartable(const ScheduleTaskState& task) {
  return task.status == TS_StartWaiting && !task.waitingWithEngineTask;
}

bool IsStalled(const ScheduleTaskState& task, uint32_t now, uint32_t stallSeconds) {
  const uint32_t elapsedMs = now - task.lastProgressTick;
  return uint64_t{elapsedMs} > uint64_t{stallSeconds} * 1000;
}

// The state of one pass: running count, scan position, candidates seen and
// the indexes rotated so far.
struct Pass {
  Pass(IScheduleView& scheduled, uint32_t limit, uint32_t stall, uint32_t tick)
      : view(scheduled), maxRunning(limit), stallSeconds(stall), now(tick) {}

  IScheduleView& view;
  const uint32_t maxRunning;
  const uint32_t stallSeconds;
  const uint32_t now;
  uint32_t running = 0;
  size_t scan = 0;
  uint32_t candidates = 0;
  std::vector<uint32_t> rotated;

  // The first Started or StartPending entry; 0 when none.
  size_t StartIndex() {
    for (size_t i = 0; i < view.GetTaskCount(); ++i) {
      if (IsRunningStatus(view.GetTaskState(i).status)) return i;
    }
    return 0;
  }

  // Looks ahead for a task that could take the slot of the stalled entry
  // `stalled`; true when one stands at the scan position.
  bool FindReplacement(size_t stalled) {
    const size_t count = view.GetTaskCount();
    while (scan < count && candidates < maxRunning) {
      const ScheduleTaskState next = view.GetTaskState(scan);
      if (scan != stalled && !next.freeFromSchedule && (IsRunningStatus(next.status) || IsStartable(next))) {
        ++candidates;
        if (candidates - rotated.size() >= maxRunning) break;
      }
      ++scan;
    }
    return scan < count;
  }

  void VisitStarted(size_t index, const ScheduleTaskState& task) {
    if (IsStalled(task, now, stallSeconds)) {
      if (FindReplacement(index)) {
        view.Requeue(index, TSR_LowSpeed);
        rotated.push_back(static_cast<uint32_t>(index));
        ++scan;
      } else {
        // Nothing could run instead: it keeps its slot.
        ++candidates;
        scan = view.GetTaskCount();
        ++running;
      }
    } else if (!task.completeSized) {
      ++running;
    }
    // From the first stall on, every running task seen gets a fresh tick,
    // so one slow phase does not rotate it again next pass.
    if (scan > 0) view.SetLastProgressTick(index, now);
  }

  void LimitAndRotate() {
    for (size_t i = StartIndex(); i < view.GetTaskCount(); ++i) {
      const ScheduleTaskState task = view.GetTaskState(i);
      if (task.freeFromSchedule) continue;
      if (running >= maxRunning && task.status == TS_Started && !task.completeSized) {
        view.Requeue(i, TSR_TaskLimit);
        continue;
      }
      if (task.status == TS_StartPending) {
        ++running;
        continue;
      }
      if (!task.hasMain || task.status != TS_Started) continue;
      VisitStarted(i, task);
    }
  }

  void StartWaiting() {
    for (size_t k = 0; k < view.GetTaskCount(); ++k) {
      const ScheduleTaskState task = view.GetTaskState(k);
      if (!IsStartable(task) || (running >= maxRunning && !task.freeFromSchedule)) continue;
      view.Start(k);
      if (!task.freeFromSchedule) ++running;
    }
  }
};

}  // namespace

void CStartScheduler::RunPass(IScheduleView& view, uint32_t maxRunning, uint32_t stallSeconds) {
  if (view.GetTaskCount() == 0) return;
  Pass pass(view, maxRunning, stallSeconds, ::GetTickCount());
  pass.LimitAndRotate();
  if (!pass.rotated.empty()) view.MoveToEnd(pass.rotated);
  pass.StartWaiting();
}

}  // namespace QzTessary
