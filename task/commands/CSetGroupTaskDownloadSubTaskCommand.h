#pragma once
// Stores which sub-tasks of a group are downloaded: DownloadSubTask 1 for the
// chosen and 0 for the unchosen, one statement per non-empty list (138 for a
// single id, 139 with the ids as a "," list). Both lists empty: nothing to
// write, the initialisation answers 1. A plain storage command: it merges
// with nothing.
// Threads: made on the owning thread, run on the storage worker.

#include <cstdint>
#include <span>

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "task/commands/CSetTaskCommandMergingBase.h"

namespace QzTessary {

class CSetGroupTaskDownloadSubTaskCommand final
    : public QzGlobal::CSimpleStorageStatementSerialCommand,
      public CSetTaskCommandCreatorT<CSetGroupTaskDownloadSubTaskCommand> {
 public:
  HRESULT Init(std::span<const uint64_t> chosen, std::span<const uint64_t> unchosen);

 private:
  friend class CSetTaskCommandCreatorT<CSetGroupTaskDownloadSubTaskCommand>;
  CSetGroupTaskDownloadSubTaskCommand() = default;
  void AddList(std::span<const uint64_t> subTaskIds, int32_t download);
};

}  // namespace QzTessary
