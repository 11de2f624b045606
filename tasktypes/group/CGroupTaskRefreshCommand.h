#pragma once

// Keeps a group's statistics of its chosen sub-tasks when the choice
// changes: an unchosen sub-task's record leaves at once; a chosen one that
// is loaded to the full level is recorded from memory; the others are read
// from their stored rows (statement 29: BlockInfo, summed per channel; and,
// for those without a main object, statement 28: the four sizes). Rows are
// handled on the owning thread; a row of a sub-task that is no longer
// chosen by then is ignored, so the aggregate never keeps it. An idle group
// is recomputed after the rows.
//
// The id lists are decimal numbers made here from task ids, never text from
// outside.
//
// Threads: made and delivered on the owning thread; the statements run on
// the storage worker.

#include <cstdint>
#include <span>

#include "foundation/storage/SimpleStorageStatementSerialCommand.h"
#include "platform/com/ComPtr.h"

namespace QzTessary {

class CGroupTask;

inline constexpr GUID GROUP_TASK_UPDATE_SUB_TASK_REFRESH_INFO_COMMAND_GUID =
    tessary::platform::MakeGuid("{8D3A2F61-5B7C-4E0A-A2C9-1F4E6B7D9C30}");

class CGroupTaskUpdateSubTaskRefreshInfoCommand final
    : public QzGlobal::CCommandShimT<QzGlobal::CSimpleStorageStatementSerialCommand,
                                     GROUP_TASK_UPDATE_SUB_TASK_REFRESH_INFO_COMMAND_GUID> {
 public:
  static constexpr int32_t kMainInfoStatementId = 28;
  static constexpr int32_t kFullInfoStatementId = 29;

  // 0: something is to be read and the command is to be posted; 1: nothing.
  uint32_t Init(CGroupTask& group, std::span<const uint64_t> chosen, std::span<const uint64_t> unchosen);

 protected:
  BOOL OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) override;
  void OnComplete(HRESULT result) override;

 private:
  tessary::platform::ComPtr<CGroupTask> group_;
};

// Init and, when there is something to read, the post. True when posted.
bool PostRefreshCommand(CGroupTask& group, std::span<const uint64_t> chosen, std::span<const uint64_t> unchosen);

}  // namespace QzTessary
