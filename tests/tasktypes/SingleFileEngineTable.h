#pragma once

// What the engine-answer tests of the single-file task types (P2sp, Emule)
// share: the table of engine states and what each must do to a task, and
// the step that brings the scripted stand-in engine into that state.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/engine/EngineOperations.h"
#include "sdk/include/DownloadEngineControl.h"
#include "task/TaskStatus.h"
#include "tests/kernel/engine/EngineTestSupport.h"
#include "tests/sdk/engine/BrevixLibrary.h"

namespace tessary::test {

enum class EngineStep { kAdvance, kComplete, kFail, kStop, kGone, kNotStarted, kForgotten };

struct EngineStateRow {
  const char* label;
  uint32_t current;
  bool forbidden;
  EngineStep step;
  int64_t value;
  uint32_t status;
  uint32_t failureCode;
  bool engineTaskKept;
  // The bytes received after the answer; kAllOfIt: the task's whole size.
  uint64_t received;
};

inline constexpr uint64_t kAllOfIt = ~uint64_t{0};

// Guards against a status mapping that loses a download's end, keeps an
// engine task that is over, or reports the wrong failure code. The engine's
// disappearance comes last: it stays gone until it is initialised again.
inline std::vector<EngineStateRow> EngineStateRows() {
  using namespace QzTessary;
  return {
      {"a running download reports its bytes", TS_Started, false, EngineStep::kAdvance, 4096, TS_Started, 0, true,
       4096},
      {"a finished download succeeds and its engine task goes", TS_Started, false, EngineStep::kComplete, 0,
       TS_Succeeded, 0, false, kAllOfIt},
      {"an engine failure fails the task with the engine's code", TS_Started, false, EngineStep::kFail, 42,
       TS_Failed, 42, false, 0},
      {"a forbidden download that finishes fails with code 7", TS_Started, true, EngineStep::kComplete, 0, TS_Failed,
       TFEC_Forbidden, false, kAllOfIt},
      {"an engine stop of a started task leaves it started", TS_Started, false, EngineStep::kStop, 0, TS_Started, 0,
       true, 0},
      {"an engine stop of a task waiting to start keeps it waiting", TS_StartWaiting, false, EngineStep::kStop, 0,
       TS_StartWaiting, 0, false, 0},
      {"an engine stop of a stopping task stops it", TS_StopPending, false, EngineStep::kStop, 0, TS_Stopped, 0,
       false, 0},
      {"a stopping task the engine still runs keeps stopping", TS_StopPending, false, EngineStep::kAdvance, 100,
       TS_StopPending, 0, true, 100},
      {"an engine task not yet started changes nothing", TS_Started, false, EngineStep::kNotStarted, 0, TS_Started, 0,
       true, 0},
      {"a task waiting to start that the engine still runs keeps waiting", TS_StartWaiting, false,
       EngineStep::kAdvance, 100, TS_StartWaiting, 0, true, 100},
      {"a stopping task that finished meanwhile succeeds", TS_StopPending, false, EngineStep::kComplete, 0,
       TS_Succeeded, 0, false, kAllOfIt},
      {"a failure before any file was made fails the task with its code", TS_Started, false, EngineStep::kFail, 201,
       TS_Failed, 201, false, 0},
      {"a query the engine refuses fails the task with 1", TS_Started, false, EngineStep::kForgotten, 0, TS_Failed, 1,
       false, 0},
      {"an engine that has gone fails the task with 10001", TS_Started, false, EngineStep::kGone, 0, TS_Failed,
       10001, false, 0},
  };
}

// Moves the engine task `handle` (adapter id `id`) as `row` says.
inline void DriveEngine(BrevixLibrary& engine, uint32_t handle, uint32_t id, const EngineStateRow& row) {
  switch (row.step) {
    case EngineStep::kAdvance:
      ASSERT_EQ(engine.Control(kBrevixAdvance, handle, row.value), 0);
      break;
    case EngineStep::kComplete:
      ASSERT_EQ(engine.Control(kBrevixComplete, handle), 0);
      break;
    case EngineStep::kFail:
      ASSERT_EQ(engine.Control(kBrevixFail, handle, row.value), 0);
      break;
    case EngineStep::kStop:
      QzTessary::AQDL_StopTask(id);
      break;
    case EngineStep::kGone:
      ASSERT_EQ(engine.Control(kBrevixGoneOnNextCall, 0, 0, "QZ_QueryTaskInfo"), 0);
      break;
    case EngineStep::kForgotten:
      // The engine loses the task behind the kernel's back.
      QzTessary::AQDL_DeleteTask(id);
      Drain();
      break;
    case EngineStep::kNotStarted:
      break;
  }
}

}  // namespace tessary::test
