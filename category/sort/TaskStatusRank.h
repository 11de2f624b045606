#pragma once

// The place of a status under the status sort key: finished work first,
// running work last. Threads: pure function, any thread.

#include <cstdint>

#include "task/TaskStatus.h"

namespace QzTessary {

constexpr uint32_t TaskStatusRank(uint32_t status) {
  switch (status) {
    case TS_Succeeded: return 0;
    case TS_Seeding: return 1;
    case TS_Failed: return 2;
    case TS_Stopped: return 3;
    case TS_StandBy: return 4;
    case TS_Unknown: return 5;
    case TS_StopPending: return 7;
    case TS_StartPending: return 8;
    case TS_StartWaiting: return 9;
    case TS_Started: return 10;
    case TS_PreDownloading: return 11;
    default: return 0;
  }
}

}  // namespace QzTessary
