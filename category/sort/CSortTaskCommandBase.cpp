#include "category/sort/CSortTaskCommandBase.h"

#include <algorithm>
#include <vector>

#include "category/sort/CSortTaskFunctor.h"
#include "category/view/CCategoryView.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

namespace {

using Item = CSortTaskFunctor::CSortTaskVectorItem;

void ApplyOrder(std::vector<Item>& items, CCategoryView& view, const CCategoryViewSortProperty& property) {
  const CSortTaskFunctor less(property);
  std::vector<CSortTaskFunctor::CSortTaskKeyValue> values;
  std::vector<uint64_t> textKeys;
  less.PrepareKeyValues(items, values, textKeys);
  std::sort(items.begin(), items.end(), less);
  std::vector<CTaskCacheItem*> tasks;
  tasks.reserve(items.size());
  for (const Item& item : items) tasks.push_back(item.task);
  view.ApplySortedOrder(tasks);
  view.SetSortProperty(property);
}

}  // namespace

void CSortTaskCommandBase::ReportCompletion(HRESULT result) {
  if (ICategoryViewSortTaskCallback* callback = GetCallbackInterface()) callback->Complete(GetSource(), result, GetCookie());
}

void CSortTaskCommandBase::SortViewInMemory(CCategoryView& view, const CCategoryViewSortProperty& property) {
  if (view.GetSortProperty().IsEmpty()) view.TakeIdSnapshot();
  std::vector<Item> items;
  for (CTaskBasic* task : view.TasksInOrder()) items.push_back({task});
  ApplyOrder(items, view, property);
}

void CSortTaskCommandBase::SortViewFromRows(const QzGlobal::CStorageStatementParameter& rows, CCategoryView& view,
                                            const CCategoryViewSortProperty& property) {
  CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr();
  if (taskMgr == nullptr) {
    tessary::platform::LogCause("a view cannot be sorted from storage: no task manager");
    return;
  }
  if (view.GetSortProperty().IsEmpty()) view.TakeIdSnapshot();
  std::vector<Item> items;
  items.reserve(rows.GetResultRowCount());
  for (size_t index = 0; index < rows.GetResultRowCount(); ++index) {
    const QzGlobal::CStorageValueVector* row = rows.GetResultRow(static_cast<int64_t>(index));
    CTaskCacheItem* cached = taskMgr->GetTaskCache().FindTask(static_cast<ULONGLONG>(row->GetInt64(0)));
    if (cached == nullptr) continue;
    items.push_back({static_cast<CTaskBasic*>(cached), row});
  }
  ApplyOrder(items, view, property);
}

}  // namespace QzTessary
