#pragma once

// The running limit an ordinary start of a top-level task meets: the one of
// the schedule that would run the task. That is the schedule view of the
// task's category when the category has one (the category's limit); else the
// category manager's own schedule view, and only when the task is in it (the
// manager's limit). A task no schedule view shows meets no limit.
//
// The count is the scheduled tasks of that view: start pending, started,
// stop pending, or waiting with an engine task, and not free from schedule.
// It walks only the tasks whose status may hold a slot (the task cache keeps
// them), so a start costs O(running tasks), not O(tasks in the view).
//
// Threads: owning thread only.

namespace QzTessary {

class CTaskBasic;
class CTaskMgr;

// True when the slots are all taken. `selfCounted`: the task holds one of
// them already (a start-pending group), so only a count above the limit is
// full.
bool AreRunningSlotsTaken(CTaskMgr& taskMgr, CTaskBasic& task, bool selfCounted);

}  // namespace QzTessary
