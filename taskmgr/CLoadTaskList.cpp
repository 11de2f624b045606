/*
 * Ties the load marks of a group of tasks to the life of one object and turns their ids into the
 * statement that reads them.
 */
#include "taskmgr/CLoadTaskList.h"

#include <string>

#include "foundation/storage/StorageStatementParameter.h"
#include "taskmgr/CLoadStatements.h"

namespace QzTessary {

CLoadTaskList::CLoadTaskList(std::vector<tessary::platform::ComPtr<CTaskBasic>> tasks, uint16_t marks)
    : tasks_(std::move(tasks)), marks_(marks) {
  for (const auto& task : tasks_) task->SetLoadMark(marks_, true);
}

// Clears the marks however the load ended, even if its statement was dropped.
CLoadTaskList::~CLoadTaskList() {
  for (const auto& task : tasks_) task->SetLoadMark(marks_, false);
}

// Expects at least one task; CLoadPlan makes no list from an empty bucket.
void CLoadTaskList::SelectStatement(const LoadStatementPair& statements,
                                    QzGlobal::CStorageStatementParameter& parameter) const {
  if (tasks_.size() == 1) {
    parameter.SetStatementId(statements.single);
    // Value index 0 is ?1, whereas the text parameter below is numbered from 1.
    parameter.Values().SetInt64(0, static_cast<int64_t>(tasks_.front()->GetCacheId()));
    return;
  }
  std::u16string ids;
  for (const auto& task : tasks_) {
    if (!ids.empty()) ids += u',';
    for (char digit : std::to_string(task->GetCacheId())) ids += static_cast<char16_t>(digit);
  }
  parameter.SetStatementId(statements.list);
  parameter.SetTextParameter(1, ids);
}

}  // namespace QzTessary
