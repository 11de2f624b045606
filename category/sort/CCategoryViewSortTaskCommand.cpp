/*
 * Runs one sort request from choice of method to conclusion. Init notes the view's sort
 * generation, then sorts a small view on the spot, leaves a job in job_ for a large one, or adds a
 * query whose rows OnStatementResult turns into a job. OnComplete runs the job if there is one and
 * concludes after it, else concludes directly. The generation is compared again before the rows
 * are used and before the property is stored, so an overtaken command leaves the view as it is.
 */
#include "category/sort/CCategoryViewSortTaskCommand.h"

#include <utility>

#include "category/sort/CCategoryViewSortTaskParameterEx.h"
#include "category/view/CCategoryView.h"

namespace QzTessary {

HRESULT CCategoryViewSortTaskCommand::Init(CCategoryView* view, const CCategoryViewSortProperty& property,
                                           uint32_t reason) {
  view_ = view;
  property_ = property;
  reason_ = reason;
  generation_ = view->SortGeneration();
  // With no keys there is nothing to order: no job and no query are made, and the conclusion just
  // stores the empty property.
  if (property.IsEmpty()) return S_OK;
  if (!property.HasStorageColumn() || view->AreAllTasksLoaded()) {
    // A small view is sorted before the request returns; a large one once
    // the command completes, in slices.
    job_ = CViewSortJob::FromView(*view, property);
    // Taking the job out of job_ leaves it null, so OnComplete concludes without sorting a second
    // time.
    if (job_->IsSmall()) std::exchange(job_, nullptr)->RunToEnd();
    return S_OK;
  }
  if (auto query = view->BuildSortParameter(&property)) AppendStatementParameter(std::move(query));
  return S_OK;
}

bool CCategoryViewSortTaskCommand::IsCurrent() const { return view_->SortGeneration() == generation_; }

BOOL CCategoryViewSortTaskCommand::OnStatementResult(QzGlobal::CStorageStatementParameter* parameter) {
  // Rows that arrive after a newer request are dropped here; job_ stays null and the command still
  // concludes.
  if (dynamic_cast<CCategoryViewSortTaskParameterEx*>(parameter) != nullptr && IsCurrent()) {
    job_ = CViewSortJob::FromRows(*view_, property_, parameter->TakeResultRows());
  }
  return TRUE;
}

void CCategoryViewSortTaskCommand::OnComplete(HRESULT result) {
  if (!job_) {
    Conclude(result);
    return;
  }
  // The job outlives the command: it keeps what the conclusion needs.
  job_->FollowSortGeneration(generation_);
  // The counted pointers keep the view, callback and source alive until the last slice. The job's
  // own flag is ignored, because ConcludeSort checks the generation itself.
  job_->SetDone([view = view_, property = property_, reason = reason_, generation = generation_,
                 callback = tessary::platform::ComPtr<ICategoryViewSortTaskCallback>(GetCallbackInterface()),
                 source = tessary::platform::ComPtr<ICategoryView>(GetSource()), cookie = GetCookie(),
                 result](bool) {
    ConcludeSort(*view, property, reason, generation, callback.Get(), source.Get(), cookie, result);
  });
  CViewSortJob::Run(std::move(job_));
}

void CCategoryViewSortTaskCommand::Conclude(HRESULT result) {
  ConcludeSort(*view_, property_, reason_, generation_, GetCallbackInterface(), GetSource(), GetCookie(), result);
}

void CCategoryViewSortTaskCommand::ConcludeSort(CCategoryView& view, const CCategoryViewSortProperty& property,
                                                uint32_t reason, uint64_t generation,
                                                ICategoryViewSortTaskCallback* callback, ICategoryView* source,
                                                DWORD cookie, HRESULT result) {
  // The property is stored before the event fires, so a listener that reads it sees the new one.
  // The callback below is called even for an overtaken sort, so the client still gets its
  // completion.
  if (view.SortGeneration() == generation) {
    view.SetSortProperty(property);
    view.FireTaskSorted(reason);
  }
  if (callback != nullptr) callback->Complete(source, result, cookie);
}

}  // namespace QzTessary
