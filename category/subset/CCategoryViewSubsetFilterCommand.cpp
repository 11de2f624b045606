/*
 * Turns the rows of a search statement into a list of task ids for the subset. The constructor
 * hands the statement to the base command; a successful result passes through OnStatementResult
 * into the subset, and OnComplete gives the subset, the result and the caller's cookie to the
 * callback.
 */
#include "category/subset/CCategoryViewSubsetFilterCommand.h"

#include <vector>

#include "foundation/storage/StorageStatementParameter.h"

namespace QzTessary {

CCategoryViewSubsetFilterCommand::CCategoryViewSubsetFilterCommand(
    CCategoryViewSubsetFilter* subset, std::unique_ptr<QzGlobal::CStorageStatementParameter> search,
    ICategoryViewSubsetFilterFilterCallback* callback, ULONG cookie)
    : subset_(subset), callback_(callback), cookie_(cookie) {
  AppendStatementParameter(std::move(search));
}

BOOL CCategoryViewSubsetFilterCommand::OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) {
  // A failed search keeps the items of the last one; the callback hears why.
  if (!parameter->IsSucceeded()) return TRUE;
  std::vector<ULONGLONG> taskIds;
  taskIds.reserve(parameter->GetResultRowCount());
  for (size_t row = 0; row < parameter->GetResultRowCount(); ++row) {
    taskIds.push_back(static_cast<ULONGLONG>(parameter->GetResultRow(static_cast<int64_t>(row))->GetInt64(0)));
  }
  // A search without matches also gets here, and its empty list replaces the former items.
  subset_->ReplaceItems(taskIds);
  return TRUE;
}

void CCategoryViewSubsetFilterCommand::OnComplete(HRESULT result) {
  if (callback_) callback_->Complete(subset_.Get(), result, cookie_);
}

}  // namespace QzTessary
