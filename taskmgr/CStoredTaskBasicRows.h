#pragma once

// The rows of the start-up load (statement 21: TaskId, CategoryId, Type,
// Status, RemovingToRecycleTime, UserRead, Playable, TagValue), read on the
// storage worker straight into one small record each: a million stored
// tasks make one block of records, not a row object and eight value objects
// apiece.
//
// Threads: filled on the storage worker, taken on the owning thread after
// delivery (see CStorageRowSink).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/storage/StorageRowSink.h"

namespace QzTessary {

struct StoredTaskBasicRow {
  uint64_t taskId;
  int64_t recycleTime;
  uint32_t categoryId;
  int32_t type;
  uint32_t status;
  uint32_t tagValue;
  bool userRead;
  bool playable;
};

class CStoredTaskBasicRows final : public QzGlobal::CStorageRowSink {
 public:
  void Append(const QzGlobal::CStorageResultColumns& row) override;
  size_t Count() const override { return rows_.size(); }
  void Truncate(size_t count) override;
  // Hands the rows over, leaving none.
  std::vector<StoredTaskBasicRow> Take();

 private:
  std::vector<StoredTaskBasicRow> rows_;
};

}  // namespace QzTessary
