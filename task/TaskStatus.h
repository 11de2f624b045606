#pragma once

// Task statuses and types, and the sets of statuses the kernel tests.
//
// Threads: constants and pure functions, any thread.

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

// Written only by the batch destroy, straight into the status byte; never
// stored, and in none of the sets below.
inline constexpr uint32_t kTaskStatusUnderDestruction = 11;

enum ETaskType : uint32_t {
  TT_Unknown = 0,
  TT_P2sp = 1,
  TT_Bt = 2,
  TT_Emule = 3,
  TT_Group = 4,
  TT_Magnet = 5,
};

// Why a running task was stopped.
enum ETaskStopReason : uint32_t {
  TSR_LowSpeed = 4,
  TSR_Forbidden = 5,
  TSR_TaskLimit = 6,
};

// Bit 7 of the status byte: the task is in the recycle bin.
inline constexpr uint8_t kTaskStatusInRecycle = 0x80;
inline constexpr uint8_t kTaskStatusMask = 0x7F;

// The failure code of a task that the engine refuses.
inline constexpr uint32_t TFEC_Forbidden = 7;

// PreDownloading, StartWaiting, StartPending, Started, StopPending, Seeding.
constexpr bool IsActiveTaskStatus(uint32_t status) {
  return status == TS_PreDownloading || status == TS_StartWaiting || status == TS_StartPending ||
         status == TS_Started || status == TS_StopPending || status == TS_Seeding;
}

// StandBy, StartWaiting, Stopped, Succeeded, Failed.
constexpr bool IsIdleTaskStatus(uint32_t status) {
  return status == TS_StandBy || status == TS_StartWaiting || status == TS_Stopped || status == TS_Succeeded ||
         status == TS_Failed;
}

// Unknown, StandBy, Stopped, Succeeded, Failed.
constexpr bool MayEnterRecycleBin(uint32_t status) {
  return status == TS_Unknown || status == TS_StandBy || status == TS_Stopped || status == TS_Succeeded ||
         status == TS_Failed;
}

}  // namespace QzTessary
