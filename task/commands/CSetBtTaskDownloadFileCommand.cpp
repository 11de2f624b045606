/*
 * Turns two lists of file indexes into at most two statements of one command, the selected files
 * first.
 */
#include "task/commands/CSetBtTaskDownloadFileCommand.h"

#include "task/commands/SetTaskValues.h"

namespace QzTessary {

HRESULT CSetBtTaskDownloadFileCommand::Init(uint64_t taskId, std::span<const int32_t> selected,
                                            std::span<const int32_t> deselected) {
  // As an HRESULT, 1 counts as success, so a caller must compare with S_OK to learn that nothing
  // was added.
  if (selected.empty() && deselected.empty()) return 1;
  SetTarget(taskId);
  AddList(taskId, selected, 1);
  AddList(taskId, deselected, 0);
  return S_OK;
}

void CSetBtTaskDownloadFileCommand::AddList(uint64_t taskId, std::span<const int32_t> indexes, int32_t download) {
  if (indexes.empty()) return;
  // The length picks the statement here and the form of the index below; the two tests must agree.
  QzGlobal::CStorageStatementParameter& parameter = AddStatement(indexes.size() == 1 ? 117 : 118);
  parameter.Values().SetInt32(0, download);
  parameter.Values().SetInt64(1, static_cast<int64_t>(taskId));
  if (indexes.size() == 1) {
    parameter.Values().SetInt32(2, indexes[0]);
  } else {
    parameter.SetTextParameter(1, JoinDecimal(indexes));
  }
}

}  // namespace QzTessary
