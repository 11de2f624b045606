#pragma once

// A group's status from its sub-tasks' statuses. `all` counts every sub-task
// by status, `chosen` the download queue's members; the first rule that
// applies decides:
//
//   | 1 | a sub-task StartPending and the group StartPending  | StartPending |
//   | 2 | a sub-task StopPending and the group StopPending    | StopPending  |
//   | 3 | a sub-task Started, StartWaiting, PreDownloading,   | Started      |
//   |   | StartPending or StopPending (chosen or not)         |              |
//   | 4 | a chosen sub-task Stopped or StandBy                | Stopped      |
//   | 5 | a chosen sub-task Failed                            | Failed       |
//   | 6 | every chosen sub-task Succeeded or Seeding (also    | Succeeded    |
//   |   | when none is chosen)                                |              |
//   | 7 | otherwise                                           | Unknown      |
//
// The computed status is then applied, except that a StartWaiting group
// keeps waiting while it computes Started or Stopped, and a StopPending
// group keeps stopping while it computes Started.
//
// Threads: any (pure functions).

#include <array>
#include <cstdint>

namespace QzTessary {

struct GroupStatusCounts {
  static constexpr uint32_t kSlots = 16;

  // Counts one sub-task (its 7-bit status).
  void Add(uint32_t status, bool chosen) {
    const uint32_t slot = status < kSlots ? status : kSlots - 1;
    ++all[slot];
    if (chosen) {
      ++this->chosen[slot];
      ++chosenTotal;
    }
  }

  std::array<uint32_t, kSlots> all{};
  std::array<uint32_t, kSlots> chosen{};
  uint32_t chosenTotal = 0;
};

uint32_t ComputeGroupStatus(uint32_t current, const GroupStatusCounts& counts);
// The status the group takes when it computed `computed`.
uint32_t AppliedGroupStatus(uint32_t current, uint32_t computed);

}  // namespace QzTessary
