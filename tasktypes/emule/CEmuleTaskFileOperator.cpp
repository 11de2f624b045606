/*
 * Passes an Emule file's verification data to the engine task and its flow totals to the task's
 * stored row. Each override returns quietly when it has no target: the index record needs an
 * engine task, the flow blob needs a main object and a persistent task.
 */
#include "tasktypes/emule/CEmuleTaskFileOperator.h"

#include <vector>

#include "kernel/engine/EngineOperations.h"
#include "task/CTask.h"
#include "task/CTaskExtra.h"
#include "task/commands/SetTaskCommands.h"
#include "tasktypes/TaskSetCommandPost.h"

namespace QzTessary {

HRESULT CEmuleTaskFileOperator::Create(CTaskExtra& owner, ITaskExtra& ownerExtra,
                                       tessary::platform::ComPtr<Object>& made) {
  return Object::Create(made, owner, ownerExtra);
}

void CEmuleTaskFileOperator::ApplyVerifyInfoToEngine(const TaskVerifyInfo& info) {
  if (!HasEngineTask()) return;
  // The adapter copies the record with its buffers before the call returns.
  const std::vector<uint8_t> partHashes = info.bcidOrPartHash;
  QZEmuleTaskIndexInfo record{};
  record.head.cbSize = sizeof(record);
  FillIndexRecordHead(info, record.head);
  // The part hashes travel in their own field, not as block hashes.
  record.aichHashLength = static_cast<uint32_t>(info.aichHash.size());
  // The record only points into info and partHashes, so both must stay alive and unchanged until
  // the engine call returns.
  record.aichHash = info.aichHash.data();
  record.partHashLength = static_cast<uint32_t>(partHashes.size());
  record.partHashes = partHashes.empty() ? nullptr : partHashes.data();
  AQDL_SetEmuleTaskIndex(static_cast<uint32_t>(EngineTaskId()), &record);
}

void CEmuleTaskFileOperator::SaveFlowStatistics(std::span<const uint8_t> blob) {
  CTask* main = Owner().GetMain();
  // A task that is not persistent has no stored row to update yet.
  if (main == nullptr || !Owner().IsPersistent()) return;
  PostTaskSetCommand<CSetTaskOptionalChannelDataSizeCommand>(*main, blob);
}

}  // namespace QzTessary
