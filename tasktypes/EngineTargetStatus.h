#pragma once

// The last step of an engine answer, shared by the task types whose answer
// maps the engine's state to a target status: the engine task is deleted
// when its run is over, and the target is applied unless it would undo what
// the task is waiting for. A queued task (StartWaiting) whose engine task
// stopped stays queued; a stop nobody asked for is ignored; a task on its
// way to start or stop keeps waiting for that; a status that changed under
// the answer (a sink reacting) is left alone.
//
// Threads: owning thread only.

#include <cstdint>

namespace QzTessary {

class CTask;

// `current` is the status when the answer began its last step; the seeding
// status counts as an end of the engine run.
void ApplyEngineTargetStatus(CTask& task, uint32_t current, uint32_t target);

}  // namespace QzTessary
