#include "taskmgr/CStoredTaskBasicRows.h"

#include <utility>

namespace QzTessary {

namespace {

enum Column : int { kTaskId, kCategoryId, kType, kStatus, kRecycleTime, kUserRead, kPlayable, kTagValue };

// The 32-bit columns keep the low half of what is stored, as a 32-bit read
// of the stored value does.
int32_t Int32(const QzGlobal::CStorageResultColumns& row, Column column) {
  return static_cast<int32_t>(row.Int64(column));
}

}  // namespace

void CStoredTaskBasicRows::Append(const QzGlobal::CStorageResultColumns& row) {
  rows_.push_back({.taskId = static_cast<uint64_t>(row.Int64(kTaskId)),
                   .recycleTime = row.Int64(kRecycleTime),
                   .categoryId = static_cast<uint32_t>(Int32(row, kCategoryId)),
                   .type = Int32(row, kType),
                   .status = static_cast<uint32_t>(Int32(row, kStatus)),
                   .tagValue = static_cast<uint32_t>(Int32(row, kTagValue)),
                   .userRead = Int32(row, kUserRead) != 0,
                   .playable = Int32(row, kPlayable) != 0});
}

void CStoredTaskBasicRows::Truncate(size_t count) {
  if (rows_.size() > count) rows_.resize(count);
}

std::vector<StoredTaskBasicRow> CStoredTaskBasicRows::Take() { return std::exchange(rows_, {}); }

}  // namespace QzTessary
