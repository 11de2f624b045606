/*
 * Passes a task's verification data to the engine and its flow totals to the task's stored data.
 * The first goes out directly as one filled record, the second as a command given to the task
 * manager's command manager. Neither method returns a result: a missing engine task or main task
 * ends the call quietly, and a command that fails is only logged.
 */
#include "task/fileop/CP2spTaskFileOperator.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/command/CommandMgr.h"
#include "foundation/util/TextConversion.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTask.h"
#include "task/CTaskBasic.h"
#include "task/CTaskExtra.h"
#include "task/commands/SetTaskCommands.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

HRESULT CP2spTaskFileOperator::Create(CTaskExtra& owner, ITaskExtra& ownerExtra, CTaskFileOperatorEngine& engine,
                                      tessary::platform::ComPtr<Object>& made) {
  return Object::Create(made, owner, ownerExtra, engine);
}

void CP2spTaskFileOperator::ApplyVerifyInfoToEngine(const TaskVerifyInfo& info) {
  if (!HasEngineTask()) return;
  // The engine copies the record with its buffers before the call returns.
  const std::vector<uint8_t> blockHashes = info.bcidOrPartHash;
  QZP2spTaskIndexInfo record{};
  record.head.cbSize = sizeof(record);
  // The head is filled first and the hash fields are set after it, so the length and pointer below
  // are the ones the engine gets. Both describe the local blockHashes, which must outlive the
  // SetP2spTaskIndex call.
  FillIndexRecordHead(info, record.head);
  record.head.blockHashLength = static_cast<uint32_t>(blockHashes.size());
  record.head.blockHashes = blockHashes.empty() ? nullptr : blockHashes.data();
  // Bounded by the record: a longer extension is cut, the last byte stays 0.
  std::string extension;
  tessary::WideToUtf8(info.fileExternName.data(), info.fileExternName.size(), extension);
  std::copy_n(extension.begin(), std::min(extension.size(), kQZExtensionNameBytes - 1), record.extensionName);
  record.linkRank = info.linkRank;
  record.dspiderControlFlag = info.dspiderControlFlag;
  record.publicFileSizeThreshold = info.pubFileSizeThreshold;
  record.seedServerThreshold = info.seedServerThreshold;
  Engine().SetP2spTaskIndex(EngineTaskId(), record);
}

void CP2spTaskFileOperator::SaveFlowStatistics(std::span<const uint8_t> blob) {
  CTask* main = Owner().GetMain();
  CTaskMgr* taskMgr = Owner().GetTaskMgr();
  // The task id comes from the main object's basic part and the queue from the manager, so nothing
  // can be saved without all three.
  if (main == nullptr || main->GetBasic() == nullptr || taskMgr == nullptr) return;
  std::unique_ptr<CSetTaskOptionalChannelDataSizeCommand> command;
  if (FAILED(CSetTaskOptionalChannelDataSizeCommand::Create(command, main->GetBasic()->GetTaskId(), blob))) {
    tessary::platform::LogCause("the flow statistics command could not be made: the totals stay unsaved");
    return;
  }
  QzGlobal::CCommandMgr* commandMgr = taskMgr->GetCommandMgr();
  const HRESULT posted = commandMgr != nullptr ? commandMgr->ExecuteCommand(command) : E_FAIL;
  // ExecuteCommand takes the pointer by reference and empties it when it accepts the command. One
  // still held here was not taken over, even if the result reads as success.
  if (FAILED(posted) || command) {
    tessary::platform::LogCause("the flow statistics command was refused: the totals stay unsaved");
  }
}

}  // namespace QzTessary
