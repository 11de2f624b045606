#pragma once

// The TaskBase row of a task being committed (statement 0): every value is
// copied from the task's record, main and full objects when it is made, so
// the storage worker never reads the task. The columns that differ per
// task type hold their defaults until the type's command binds them.
//
// Threads: made on the owning thread; read by the storage worker after
// posting.

#include <cstdint>
#include <memory>

#include "foundation/storage/StorageStatementParameter.h"
#include "foundation/util/CHash20.h"

namespace QzTessary {

class CTask;

class CCreateTaskBaseParameter : public QzGlobal::CStorageStatementParameter {
 public:
  static constexpr int32_t kStatementId = 0;

  // Value positions (placeholder number minus one) of the per-type columns.
  enum TypeColumn : size_t {
    kUrl = 13,
    kReferenceUrl = 14,
    kCid = 17,
    kGcid = 18,
    kResourceQueryCid = 21,
    kNamingType = 23,
    kStatisticsReferenceUrl = 24,
    kUrlCodePage = 43,
    kReferenceUrlCodePage = 44,
    kStatisticsReferenceUrlCodePage = 45,
    kDownloadSubTask = 47,
  };

  explicit CCreateTaskBaseParameter(CTask& task);

  // The Cid and Gcid columns: 20 bytes each, or NULL for an unknown hash.
  void SetContentIds(const tessary::CHash20* cid, const tessary::CHash20* gcid);
};

}  // namespace QzTessary
