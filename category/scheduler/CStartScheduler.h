#pragma once

// One pass of the start scheduler over a schedule view: it keeps the number
// of running tasks at `maxRunning` in view order. Above the limit a running
// task goes back to waiting ("tasklimit"); a running task whose received size
// has not moved for `stallSeconds` gives its slot to the next task that can
// run ("lowspeed") and moves to the end of the view; then waiting tasks
// without an engine task start in view order while slots are free. A task
// free from scheduling is never stopped, rotated or counted, and starts
// whenever it waits. All ones means no limit, and for the stall time never.
//
// The stall test compares the elapsed 32-bit ticks (right across the tick's
// wrap) with the stall time in 64 bits, so a stall time above 4,294,967
// seconds cannot wrap into a short one that makes every task look stalled.
//
// The pass keeps no state between runs; it reads the tick once, at its start.
// Grows with the number of tasks in the view: O(n) reads per pass.
//
// Threads: owning thread only.

#include <cstdint>

namespace QzTessary {

class IScheduleView;

class CStartScheduler {
 public:
  static void RunPass(IScheduleView& view, uint32_t maxRunning, uint32_t stallSeconds);
};

}  // namespace QzTessary
