#pragma once

// The main record: the stored properties that every task type shares. Each
// type's record derives from it and adds its own fields after these.
//
// Threads: owning thread only, like the main object that holds it.

#include <cstdint>
#include <string>

namespace QzTessary {

struct TaskMainData {
  static constexpr uint32_t kFileCreated = 0x1;
  static constexpr uint32_t kCommitted = 0x2;
  // RemovingToRecycleTime of a background task.
  static constexpr uint64_t kMockValue = ~uint64_t{0};

  uint32_t Flags = 0;
  uint32_t CacheLockLevel = 0;
  std::u16string Description;
  std::u16string Name;
  // Ends in exactly one separator.
  std::u16string SavePath;
  uint64_t TotalReceiveSize = 0;
  uint64_t TotalReceiveValidSize = 0;
  uint64_t TotalSendSize = 0;
  uint64_t ResourceSize = 0;
  // SequencedTime stamps.
  uint64_t CreationTime = 0;
  uint64_t CompletionTime = 0;
  uint64_t RemovingToRecycleTime = 0;
  // Seconds of download in finished runs.
  uint64_t DownloadingPeriod = 0;
  // GetTickCount when the open run began; 0 when no run is open.
  uint32_t DownloadStartTick = 0;
};

}  // namespace QzTessary
