#pragma once

// The 22 sort keys of views: the TaskBase column(s) the sort query fetches
// for each, and the task change bits that can move a task under it.
//
// Threads: constant data, any thread.

#include <cstdint>
#include <string_view>

namespace QzTessary {

inline constexpr uint32_t kSortKeyCount = 22;
// A key byte of this id ends a sort property.
inline constexpr uint32_t kSortKeyEnd = 127;

enum ESortKey : uint32_t {
  SK_SavePath = 0,
  SK_Name = 1,
  SK_Description = 2,
  SK_ReceiveSize = 3,
  SK_SendSize = 4,
  SK_ValidReceiveSize = 5,
  SK_TotalSendSize = 6,
  SK_DownloadSpeed = 7,
  SK_UploadSpeed = 8,
  SK_ResourceSize = 9,
  SK_Status = 10,
  SK_UsingResources = 11,
  SK_TotalResources = 12,
  SK_DownloadingPeriod = 13,
  SK_RemainderPeriod = 14,
  SK_TaskType = 15,
  SK_FileType = 16,
  SK_Creation = 17,
  SK_Progress = 18,
  SK_Completion = 19,
  SK_RemovingToRecycle = 20,
  SK_BytesToDownload = 21,
};

struct SortKeyInfo {
  // Empty for a key ordered from memory alone.
  std::u16string_view columns;
  uint32_t columnCount;
  uint32_t fieldMask;
};

// `key` below kSortKeyCount.
const SortKeyInfo& GetSortKeyInfo(uint32_t key);

}  // namespace QzTessary
