#pragma once

// The statuses a task reports (ITaskBasic::GetStatus, the previous status of
// ITaskBasicEvent::OnStatusChanged) and the task types (ITaskBasic::GetType).
//
// Threads: constants, any thread.

#include <cstdint>

namespace QzTessary {

enum ETaskStatus : uint32_t {
  TS_Unknown = 0,
  TS_StandBy = 1,
  // Reported only, never stored: a TS_Started task in pre-download mode.
  TS_PreDownloading = 2,
  TS_StartWaiting = 3,
  TS_StartPending = 4,
  TS_Started = 5,
  TS_StopPending = 6,
  TS_Stopped = 7,
  TS_Succeeded = 8,
  TS_Failed = 9,
  TS_Seeding = 10,
};

// Why a running task was stopped (ITaskBasic2::SetStopTaskReason).
enum ETaskStopReason : uint32_t {
  TSR_LowSpeed = 4,
  TSR_Forbidden = 5,
  TSR_TaskLimit = 6,
};

enum ETaskType : uint32_t {
  TT_Unknown = 0,
  TT_P2sp = 1,
  TT_Bt = 2,
  TT_Emule = 3,
  TT_Group = 4,
  TT_Magnet = 5,
};

}  // namespace QzTessary
