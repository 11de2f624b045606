/*
 * Builds one block-information write. Init sets the target task first, then appends two
 * statements, each binding the task id after its data.
 */
#include "task/commands/CSetTaskBlockInfoCommand.h"

#include "task/commands/SetTaskValues.h"

namespace QzTessary {

HRESULT CSetTaskBlockInfoCommand::Init(uint64_t taskId, std::span<const uint8_t> blockRecords,
                                       const ChannelReceiveSizes& sizes) {
  SetTarget(taskId);
  QzGlobal::CStorageValueVector& blocks = AddStatement(101).Values();
  BindSetTaskValue(blocks, 0, blockRecords);
  blocks.SetInt64(1, static_cast<int64_t>(taskId));

  QzGlobal::CStorageValueVector& totals = AddStatement(105).Values();
  totals.Reserve(8);
  // The brace list fixes the column order: origin lands at index 0 and freeDcdn at 6, so the task
  // id appended after the loop takes index 7, the last of the eight reserved.
  for (int64_t total : {sizes.origin, sizes.p2p, sizes.p2s, sizes.offline, sizes.vip, sizes.innerNat, sizes.freeDcdn})
    totals.Append(QzGlobal::CStorageValue(total));
  totals.Append(QzGlobal::CStorageValue(static_cast<int64_t>(taskId)));
  return S_OK;
}

}  // namespace QzTessary
