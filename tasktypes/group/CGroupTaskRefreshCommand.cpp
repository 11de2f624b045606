/*
 * Brings a group's statistics table in line with a changed choice of sub-tasks. Init settles what
 * memory can answer and queues statements for the rest; OnStatementResult turns the returned rows
 * into table entries; OnComplete then recomputes the group if it is idle. The choice may change
 * again and sub-tasks may be loaded between Init and the rows, so each row is checked against the
 * present state before it is used.
 */
#include "tasktypes/group/CGroupTaskRefreshCommand.h"

#include <memory>
#include <vector>

#include "foundation/command/CommandMgr.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "task/commands/SetTaskValues.h"
#include "taskmgr/CTaskMgr.h"
#include "taskmgr/LoadColumnBlobs.h"
#include "tasktypes/group/CGroupTask.h"

namespace QzTessary {

namespace {

// All ids travel as one text parameter, so a single statement serves the whole list.
std::unique_ptr<QzGlobal::CStorageStatementParameter> IdListParameter(int32_t statement,
                                                                     const std::vector<uint64_t>& ids) {
  auto parameter = std::make_unique<QzGlobal::CStorageStatementParameter>(statement);
  parameter->SetTextParameter(1, JoinDecimal(std::span<const uint64_t>(ids)));
  return parameter;
}

}  // namespace

// Unchosen ids leave the table first, so an id given in both lists ends up recorded. Example: of
// the chosen tasks 5 (full object present), 6 (main object only) and 7 (neither), 5 is recorded
// here, 6 goes to statement 29, 7 goes to both statements, and the result is 0. With 5 alone the
// result is 1.
uint32_t CGroupTaskUpdateSubTaskRefreshInfoCommand::Init(CGroupTask& group, std::span<const uint64_t> chosen,
                                                         std::span<const uint64_t> unchosen) {
  group_ = &group;
  SubTaskRefreshTable& table = group.GetRefreshTable();
  for (uint64_t id : unchosen) table.Remove(id);
  std::vector<uint64_t> mainInfo, fullInfo;
  CTaskCache& cache = group.GetTaskMgr()->GetTaskCache();
  for (uint64_t id : chosen) {
    auto* task = dynamic_cast<CTaskBasic*>(cache.FindTask(id));
    CTask* main = task != nullptr ? task->GetMain() : nullptr;
    if (main != nullptr && main->GetExtra() != nullptr) {
      table.Update(id, SubTaskRefreshInfo::Snapshot(*main));
      continue;
    }
    if (main == nullptr) mainInfo.push_back(id);
    fullInfo.push_back(id);
  }
  // Each id in mainInfo is in fullInfo too, so an empty fullInfo means that neither statement has
  // work.
  if (fullInfo.empty()) return 1;
  AppendStatementParameter(IdListParameter(kFullInfoStatementId, fullInfo));
  if (!mainInfo.empty()) AppendStatementParameter(IdListParameter(kMainInfoStatementId, mainInfo));
  return 0;
}

BOOL CGroupTaskUpdateSubTaskRefreshInfoCommand::OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) {
  const int32_t statement = parameter->GetStatementId();
  SubTaskRefreshTable& table = group_->GetRefreshTable();
  CTaskCache& cache = group_->GetTaskMgr()->GetTaskCache();
  for (size_t i = 0; i < parameter->GetResultRowCount(); ++i) {
    const QzGlobal::CStorageValueVector* row = parameter->GetResultRow(static_cast<int64_t>(i));
    if (row == nullptr) continue;
    const auto id = static_cast<uint64_t>(row->GetInt64(0));
    auto* task = dynamic_cast<CTaskBasic*>(cache.FindTask(id));
    // Unchosen (or gone) since the command was made: it adds nothing.
    if (task == nullptr || !group_->IsDownloadSubTask(task)) continue;
    CTask* main = task->GetMain();
    // A sub-task loaded since Init is taken from memory instead of its row. For statement 28 a
    // main object is enough, as it holds the four sizes; statement 29 also needs the full object,
    // and without it the row's blocks are summed below.
    if (main != nullptr && (main->GetExtra() != nullptr || statement == kMainInfoStatementId)) {
      table.Update(id, SubTaskRefreshInfo::Snapshot(*main));
      continue;
    }
    if (statement == kMainInfoStatementId) {
      table.SetStoredField(id, &SubTaskRefreshInfo::TotalReceiveSize, static_cast<uint64_t>(row->GetInt64(1)));
      table.SetStoredField(id, &SubTaskRefreshInfo::TotalSendSize, static_cast<uint64_t>(row->GetInt64(2)));
      table.SetStoredField(id, &SubTaskRefreshInfo::TotalReceiveValidSize, static_cast<uint64_t>(row->GetInt64(3)));
      table.SetStoredField(id, &SubTaskRefreshInfo::ResourceSize, static_cast<uint64_t>(row->GetInt64(4)));
    } else if (std::span<const uint8_t> blob = BlobColumn(*row, 1); !blob.empty()) {
      const BlockChannelSums sums = SumBlocksByChannel(blob);
      std::array<uint64_t, SubTaskRefreshInfo::kChannels> sizes{};
      for (size_t c = 0; c < sizes.size(); ++c) sizes[c] = sums[c];
      table.SetStoredChannelSizes(id, sizes);
    }
  }
  return TRUE;
}

// The result is not looked at: an idle group is recomputed from what the table holds even when the
// command failed. An active group is left to its poll, which recomputes it anyway.
void CGroupTaskUpdateSubTaskRefreshInfoCommand::OnComplete(HRESULT) {
  CTaskBasic* basic = group_->CTask::GetBasic();
  if (basic != nullptr && !basic->IsActive()) group_->UpdateFromSubTasks(TRUE);
}

// False covers three cases: no task manager, nothing to read, and a failed post. Only the last is
// logged, so a caller can't take false alone for an error.
bool PostRefreshCommand(CGroupTask& group, std::span<const uint64_t> chosen, std::span<const uint64_t> unchosen) {
  if (group.GetTaskMgr() == nullptr) return false;
  auto command = std::make_unique<CGroupTaskUpdateSubTaskRefreshInfoCommand>();
  if (command->Init(group, chosen, unchosen) != 0) return false;
  QzGlobal::CCommandMgr* commandMgr = group.GetTaskMgr()->GetCommandMgr();
  if (commandMgr != nullptr && SUCCEEDED(commandMgr->ExecuteCommand(std::move(command)))) return true;
  tessary::platform::LogCause("group task: the statistics of newly chosen sub-tasks could not be read");
  return false;
}

}  // namespace QzTessary
