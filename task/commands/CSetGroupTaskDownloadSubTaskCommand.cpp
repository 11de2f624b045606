/*
 * Turns two id lists into at most two storage statements. Init sends the chosen list through
 * AddList before the unchosen one, and AddList binds the flag at index 0 and the ids at index 1,
 * appending nothing for an empty list.
 */
#include "task/commands/CSetGroupTaskDownloadSubTaskCommand.h"

#include "task/commands/SetTaskValues.h"

namespace QzTessary {

HRESULT CSetGroupTaskDownloadSubTaskCommand::Init(std::span<const uint64_t> chosen, std::span<const uint64_t> unchosen) {
  if (chosen.empty() && unchosen.empty()) return 1;
  AddList(chosen, 1);
  AddList(unchosen, 0);
  return S_OK;
}

void CSetGroupTaskDownloadSubTaskCommand::AddList(std::span<const uint64_t> subTaskIds, int32_t download) {
  if (subTaskIds.empty()) return;
  // One id {7} takes statement 138 with 7 bound as an integer; {7, 9} takes 139 with both ids in
  // one text value.
  auto parameter = std::make_unique<QzGlobal::CStorageStatementParameter>(subTaskIds.size() == 1 ? 138 : 139);
  parameter->Values().SetInt32(0, download);
  if (subTaskIds.size() == 1) {
    parameter->Values().SetInt64(1, static_cast<int64_t>(subTaskIds[0]));
  } else {
    parameter->SetTextParameter(1, JoinDecimal(subTaskIds));
  }
  AppendStatementParameter(std::move(parameter));
}

}  // namespace QzTessary
