/*
 * Gives the sort commands a shared completion report and two sorts that finish before they return.
 * Both build the same kind of job, one from the view alone and one from query rows, and run it to
 * its end in the call instead of in slices.
 */
#include "category/sort/CSortTaskCommandBase.h"

#include <utility>

#include "category/view/CCategoryView.h"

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

}  // namespace QzTessary
