#pragma once

// The columns every task type shares in its load statements: the 16 main
// columns after TaskId and the full columns that follow the main columns
// (or TaskId, when only the full object is read). Reading stores what
// differs; it neither fires events nor posts commands. A loaded task counts
// as committed.
//
// Threads: owning thread only.

#include <cstddef>

#include "foundation/storage/StorageValueVector.h"

namespace QzTessary {

class CTask;
class CTaskExtra;

struct CLoadCommonColumns {
  static constexpr size_t kMainColumnCount = 16;
  static constexpr size_t kFullColumnCount = 20;

  // `column` names the next column to read and is left after the last one.
  static void ReadMain(CTask* main, const QzGlobal::CStorageValueVector& row, size_t& column);
  static void ReadFull(CTaskExtra* full, const QzGlobal::CStorageValueVector& row, size_t& column);
};

}  // namespace QzTessary
