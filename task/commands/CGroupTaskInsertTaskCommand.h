#pragma once
// Stores that tasks moved into a group: statement 68 sets GroupTaskId of each
// sub-task. A plain storage command: it merges with nothing.
// Threads: made on the owning thread, run on the storage worker.

#include <cstdint>
#include <span>

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "task/commands/CSetTaskCommandMergingBase.h"

namespace QzTessary {

class CGroupTaskInsertTaskCommand final : public QzGlobal::CSimpleStorageStatementSerialCommand,
                                          public CSetTaskCommandCreatorT<CGroupTaskInsertTaskCommand> {
 public:
  HRESULT Init(uint64_t groupTaskId, std::span<const uint64_t> subTaskIds);

 private:
  friend class CSetTaskCommandCreatorT<CGroupTaskInsertTaskCommand>;
  CGroupTaskInsertTaskCommand() = default;
};

}  // namespace QzTessary
