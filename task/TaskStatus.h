#pragma once

// The sets of task statuses the kernel tests, and its other status
// constants.
//
// Threads: constants and pure functions, any thread.

#include <cstdint>

#include "tessary/TaskStatus.h"

namespace QzTessary {

// Written only by the batch destroy, straight into the status byte; never
// stored, and in none of the sets below.
inline constexpr uint32_t kTaskStatusUnderDestruction = 11;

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

// StartPending, Started, StopPending, StartWaiting: a task in one of these
// may hold a running slot (a waiting one only while it keeps its engine
// task).
constexpr bool MayHoldRunningSlotStatus(uint32_t status) {
  return status == TS_StartPending || status == TS_Started || status == TS_StopPending || status == TS_StartWaiting;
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
