#include "category/sort/CSortTaskCommandBase.h"

#include <utility>

#include "category/view/CCategoryView.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

void CSortTaskCommandBase::ReportCompletion(HRESULT result) {
  if (ICategoryViewSortTaskCallback* callback = GetCallbackInterface()) callback->Complete(GetSource(), result, GetCookie());
}

void CSortTaskCommandBase::SortViewInMemory(CCategoryView& view, const CCategoryViewSortProperty& property) {
  CViewSortJob::FromView(view, property)->RunToEnd();
}

void CSortTaskCommandBase::SortViewFromRows(CViewSortJob::Rows rows, CCategoryView& view,
                                            const CCategoryViewSortProperty& property) {
  CViewSortJob::FromRows(view, property, std::move(rows))->RunToEnd();
}

void CSortTaskCommandBase::RunSortJob(std::unique_ptr<CViewSortJob> job) {
  CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr();
  if (job->IsSmall() || taskMgr == nullptr) {
    job->RunToEnd();
    return;
  }
  taskMgr->RunSliced(std::move(job));
}

}  // namespace QzTessary
