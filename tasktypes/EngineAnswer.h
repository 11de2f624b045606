#pragma once

// The parts of the engine answer that the task types polling one engine
// task share: the state's target status, applying that status, storing the
// transfer counters, reading a text field of an engine record, and posting
// a task's create command.
//
// Threads: owning thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sdk/include/DownloadEngine.h"
#include "tessary/WinTypes.h"

namespace QzTessary {

class CCreateTaskCommandBase;
class CTask;

// The target status of engine state `info.state`: false for the states that
// change nothing (0 to 2). A running state stops a forbidden task's engine
// task (stop reason TSR_Forbidden) and keeps it Started; a stopped or
// finished forbidden task fails, with `forbiddenFailure` set. Unknown
// states give TS_Unknown.
bool MapEngineState(CTask& task, const QZTaskInfo& info, uint32_t& target, bool& forbiddenFailure);

// Applies `target` to a task whose status was `current` when the answer came:
// a finished, failed or (while waiting or stopping) stopped engine run is
// deleted; a task queued to start keeps its place; an unasked stop and a
// start while waiting or stopping are ignored; a status that moved on
// meanwhile is not overwritten.
void ApplyEngineStatusTransition(CTask& task, uint32_t current, uint32_t target);

// A query the engine refused: the failure code (10001 when the engine is
// gone, else 1), the engine task deleted, TS_Failed. The caller holds a
// reference on `task`, which the deletion may drop.
void FailForRefusedQuery(CTask& task, int result);

// A new engine task's hold on its task: the status detail made when
// missing, one reference on the task and one on its full object, given
// back by CTask::DeleteInEngine.
void HoldForEngineTask(CTask& task);

// Posts the transfer counters and the downloading period of a stored task.
void PersistTransferCounters(CTask& task);

// A UTF-8 text field of an engine record, read no further than the field.
std::u16string EngineTextField(const char* field, size_t capacity);
template <size_t N>
std::u16string EngineTextField(const char (&field)[N]) {
  return EngineTextField(field, N);
}

// Posts `command`, made for `task`, to its task manager's command manager;
// TRUE when it was accepted.
BOOL PostCreateTaskCommand(CTask& task, std::unique_ptr<CCreateTaskCommandBase> command);

}  // namespace QzTessary
