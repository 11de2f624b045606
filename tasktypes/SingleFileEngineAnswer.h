#pragma once

// The steps of an engine answer that every single-file task type (P2sp,
// Emule) takes alike: the query the engine refused, the status an engine
// state maps to, the move from the task's status to that one, the file name
// the engine reports and the counters stored after the answer. Each type
// runs them in its own answer, between its own sizes, hashes and figures.
//
// Threads: owning thread only, inside the engine poll's callback.

#include <cstdint>
#include <string>

#include "kernel/engine/EngineOperations.h"
#include "sdk/include/DownloadEngine.h"

namespace QzTessary {

class CTask;

// The poll of `task`'s engine task: the task holds a reference on itself
// until the answer, which `Task::ApplyEngineTaskInfo` takes unless the
// adapter dropped it.
template <class Task>
void PostEngineInfoQuery(Task& task) {
  task.AddRef();
  AQDL_QueryTaskInfo(
      static_cast<uint32_t>(task.GetEngineTaskId()),
      [](uint32_t, int result, uint32_t skipped, const QZTaskInfo* info, const QZTaskFlow* flow,
         const QZTaskIndex* index, void* user) {
        auto* answered = static_cast<Task*>(user);
        if (skipped == 0) answered->ApplyEngineTaskInfo(result, info, flow, index);
        answered->Release();
        return 0;
      },
      &task);
}

// An answer is taken only by a task of a task manager, with its record and
// its engine task, that has not succeeded yet.
bool IsEngineAnswerWanted(CTask& task);

// Failure codes of a task whose engine query failed.
inline constexpr uint32_t kFailureEngineGone = 10001;
inline constexpr uint32_t kFailureQueryRefused = 1;

// The engine refused the query (`result` not 0) or has gone: the failure
// code says which, the engine task is deleted and the task fails.
void FailOnRefusedEngineQuery(CTask& task, int result);

// The status engine `state` maps to:
//   0-2           ignored (false): not yet started
//   3, 4, 6, 9    TS_Started; a forbidden task is stopped in the engine
//   5             TS_Stopped, a forbidden task TS_Failed
//   7             TS_Succeeded, a forbidden task TS_Failed
//   8             TS_Failed
//   other         ignored (false): a state this kernel does not know
// `forbiddenFailure` says that the task fails for being forbidden.
bool MapEngineStateToStatus(CTask& task, uint32_t state, uint32_t& newStatus, bool& forbiddenFailure);

// From `current` (the status the answer began with) to `newStatus`:
//   a task waiting to start that the engine stopped keeps waiting, and its
//   engine run goes;
//   a finished or failed run, and a stopping task the engine stopped, lose
//   their engine task;
//   an engine that stopped on its own leaves a started task started; a task
//   on its way to start or stop keeps waiting for that; any other status is
//   taken. Nothing is taken when the status moved meanwhile.
void ApplyEngineStatusTransition(CTask& task, uint32_t current, uint32_t newStatus);

// The UTF-8 text of a name field of an engine record, bounded by the field.
std::u16string EngineNameField(const char (&field)[kQZTaskInfoNameBytes]);

// The engine's file name becomes the task's Name when it differs from the
// one it reported last (`lastReported`) and is a safe entry name: the name is
// the server's or the link's, and SavePath + Name is later written, tested
// and deleted. An unsafe name leaves the Name as it is.
void TakeEngineFileName(CTask& task, const std::u16string& name, std::u16string& lastReported);

// The transfer counters of a stored task, with its elapsed seconds.
void PersistTransferCounters(CTask& task);

}  // namespace QzTessary
