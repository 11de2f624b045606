#pragma once

// The keys a view sorts by (ICategoryView::SortTaskAsync, GetTaskSortProperty
// and GetDefaultTaskSortProperty): a sort property is an array of these,
// the most significant first. Names order by pinyin, then by code unit;
// sizes, speeds, periods and times order by number; statuses by their
// activity.
//
// Threads: constants, any thread.

#include <cstdint>

namespace QzTessary {

inline constexpr uint32_t kSortKeyCount = 22;
// A key byte of this id ends a sort property.
inline constexpr uint32_t kSortKeyEnd = 127;
// Or-ed into a key: that key sorts in descending order.
inline constexpr uint32_t kSortKeyDescending = 0x80;
// A sort property has at most this many keys.
inline constexpr uint32_t kSortKeyMaxCount = 8;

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

}  // namespace QzTessary
