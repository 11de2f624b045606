/*
 * Adapts the shared file operator to one file of a Bt task. The file itself is asked for its
 * position, torrent index and selection on each call, so nothing here keeps a copy of them.
 * Verification data goes straight to the engine and flow totals go to storage as a posted command,
 * both addressed by torrent index and not by position.
 */
#include "tasktypes/bt/CBtTaskFileOperator.h"

#include <vector>

#include "kernel/engine/EngineOperations.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "task/commands/SetTaskCommands.h"
#include "task/fileop/CWholeTaskFileOperator.h"
#include "tasktypes/TaskSetCommandPost.h"
#include "tasktypes/bt/CBtFile.h"

namespace QzTessary {

HRESULT CBtTaskFileOperator::Create(CBtFile& file, CTaskExtra& owner, ITaskExtra& ownerExtra,
                                    tessary::platform::ComPtr<Object>& made) {
  return Object::Create(made, file, owner, ownerExtra);
}

ULONG CBtTaskFileOperator::GetFileIndexValue() {
  ULONG position = 0;
  file_.GetIndex(&position);
  return position;
}

int CBtTaskFileOperator::GetEngineSubFileIndex() { return static_cast<int>(file_.GetPrimitiveIndexValue()); }

bool CBtTaskFileOperator::IsEngineFileReady() { return file_.IsDownloadSelected(); }

void CBtTaskFileOperator::ApplyVerifyInfoToEngine(const TaskVerifyInfo& info) {
  // The record is addressed by the engine task's id, so without an engine task nothing is sent.
  if (!HasEngineTask()) return;
  // The adapter copies the record with its buffers before the call returns.
  const std::vector<uint8_t> blockHashes = info.bcidOrPartHash;
  QZBTSubTaskIndexInfo record{};
  record.cbSize = sizeof(record);
  FillIndexRecordHead(info, record);
  record.blockHashLength = static_cast<uint32_t>(blockHashes.size());
  // An empty hash list goes as length 0 with a null pointer. The local vector must live until the
  // call below returns.
  record.blockHashes = blockHashes.empty() ? nullptr : blockHashes.data();
  AQDL_SetBTSubTaskIndex(static_cast<uint32_t>(EngineTaskId()), GetEngineSubFileIndex(), &record);
}

void CBtTaskFileOperator::SaveFlowStatistics(std::span<const uint8_t> blob) {
  CTask* main = Owner().GetMain();
  // The command is posted on the main object, so the blob is silently left unsaved when that or
  // its basic object is gone, or when the owner is not persistent.
  if (main == nullptr || main->GetBasic() == nullptr || !Owner().IsPersistent()) return;
  PostTaskSetCommand<CSetBtTaskFileOptionalChannelDataSizeCommand>(
      *main, static_cast<int32_t>(file_.GetPrimitiveIndexValue()), blob);
}

}  // namespace QzTessary
