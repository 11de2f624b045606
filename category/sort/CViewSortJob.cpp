/*
 * Moves a sort forward one piece per Step call, with phase_ naming the work to do. Gathering,
 * preparing, sorting and locating share next_ as their place in the list, so each sets it back to
 * 0 for the phase after it. items_ holds plain pointers to tasks, rows and key values, so held_,
 * rows_ and keys_ have to stay as they are until Apply is over. The last release step makes Step
 * return false, and Finish then reports the result through the callback.
 */
#include "category/sort/CViewSortJob.h"

#include <algorithm>
#include <span>
#include <utility>

#include "category/view/CCategoryView.h"
#include "foundation/storage/StorageValueVector.h"
#include "platform/log/DiagnosticLog.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

CViewSortJob::CViewSortJob(CCategoryView& view, const CCategoryViewSortProperty& property, Rows rows)
    : view_(&view), property_(property), less_(property), rows_(std::move(rows)) {
  // A sort from the manual order keeps that order to restore later.
  if (view.GetSortProperty().IsEmpty()) view.TakeIdSnapshot();
}

CViewSortJob::~CViewSortJob() = default;

std::unique_ptr<CViewSortJob> CViewSortJob::FromView(CCategoryView& view, const CCategoryViewSortProperty& property) {
  std::unique_ptr<CViewSortJob> job(new CViewSortJob(view, property, {}));
  for (CTaskBasic* task : view.TasksInOrder()) {
    // Items keep only a raw pointer, so the reference has to be taken along with each one.
    job->Hold(task);
    job->items_.push_back({task});
  }
  job->phase_ = Phase::kPrepare;
  return job;
}

std::unique_ptr<CViewSortJob> CViewSortJob::FromRows(CCategoryView& view, const CCategoryViewSortProperty& property,
                                                     Rows rows) {
  if (CTaskBasic::GetTaskMgr() == nullptr) {
    tessary::platform::LogCause("a view cannot be sorted from storage: no task manager");
  }
  std::unique_ptr<CViewSortJob> job(new CViewSortJob(view, property, std::move(rows)));
  job->items_.reserve(job->rows_.size());
  return job;
}

void CViewSortJob::Run(std::unique_ptr<CViewSortJob> job) {
  CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr();
  if (job->IsSmall() || taskMgr == nullptr) {
    job->RunToEnd();
    return;
  }
  taskMgr->RunSliced(std::move(job));
}

// Before the first step a job from rows has no items and a job from the view has no rows, so the
// larger count is the real size: 4096 is still small, 4097 is not.
bool CViewSortJob::IsSmall() const { return std::max(rows_.size(), items_.size()) <= kRunLength; }

void CViewSortJob::RunToEnd() {
  while (Step()) {
  }
  Finish();
}

// Does one piece of the current phase and returns true while more is left. The overtaken check
// runs ahead of the switch, so even a job that has reached kApply leaves the view's order and sort
// property alone.
bool CViewSortJob::Step() {
  // An overtaken job still lets go of its rows and tasks in steps.
  if (phase_ != Phase::kRelease && IsOvertaken()) phase_ = Phase::kRelease;
  switch (phase_) {
    case Phase::kGather: GatherSome(); return true;
    case Phase::kPrepare: PrepareSome(); return true;
    case Phase::kSortRuns: SortOneRun(); return true;
    case Phase::kMerge: MergeSome(); return true;
    case Phase::kLocate: LocateSome(); return true;
    case Phase::kApply: Apply(); return true;
    case Phase::kRelease: return ReleaseSome();
  }
  return false;
}

void CViewSortJob::Finish() {
  if (done_) done_(reordered_);
}

bool CViewSortJob::IsOvertaken() const { return generation_ && view_->SortGeneration() != *generation_; }

void CViewSortJob::Hold(CTaskBasic* task) { held_.emplace_back(task); }

void CViewSortJob::GatherSome() {
  CTaskMgr* taskMgr = CTaskBasic::GetTaskMgr();
  for (const size_t end = std::min(next_ + kItemsPerStep, rows_.size()); next_ < end; ++next_) {
    const QzGlobal::CStorageValueVector* row = rows_[next_].get();
    CTaskCacheItem* cached =
        taskMgr != nullptr ? taskMgr->GetTaskCache().FindTask(static_cast<ULONGLONG>(row->GetInt64(0))) : nullptr;
    // A row whose task is not in the cache gives no item, so items_ can end up shorter than rows_.
    if (cached == nullptr) continue;
    auto* task = static_cast<CTaskBasic*>(cached);
    Hold(task);
    items_.push_back({task, row});
  }
  if (next_ < rows_.size()) return;
  phase_ = Phase::kPrepare;
  next_ = 0;
}

void CViewSortJob::PrepareSome() {
  // Growing these by doubling would copy megabytes in one step.
  if (next_ == 0) less_.ReserveKeyValues(items_, keys_);
  const size_t end = std::min(next_ + kItemsPerStep, items_.size());
  less_.PrepareKeyValues(std::span<const Item>(items_).subspan(next_, end - next_), keys_);
  next_ = end;
  if (next_ < items_.size()) return;
  // Items point into keys_ from here on, so attaching waits until the last piece is prepared and
  // the vectors have stopped growing.
  less_.AttachKeyValues(items_, keys_);
  phase_ = Phase::kSortRuns;
  next_ = 0;
}

void CViewSortJob::SortOneRun() {
  const size_t end = std::min(next_ + kRunLength, items_.size());
  std::stable_sort(items_.begin() + static_cast<ptrdiff_t>(next_), items_.begin() + static_cast<ptrdiff_t>(end),
                   less_);
  next_ = end;
  if (next_ == items_.size()) StartMerging();
}

void CViewSortJob::StartMerging() {
  next_ = 0;
  width_ = kRunLength;
  if (width_ >= items_.size()) {
    phase_ = Phase::kLocate;
    return;
  }
  merged_.resize(items_.size());
  out_ = 0;
  pairEnd_ = 0;
  phase_ = Phase::kMerge;
}

// Merges the runs pairwise into merged_, the left run first among equals.
void CViewSortJob::MergeSome() {
  // With 10000 items the first pass merges [0, 4096) with [4096, 8192) and copies [8192, 10000),
  // which has no partner; the second, at width 8192, merges those two, and width 16384 then ends
  // the phase. The cursors are members because a step may stop in the middle of a pair.
  const size_t count = items_.size();
  size_t budget = kItemsPerStep;
  while (budget > 0 && out_ < count) {
    if (out_ == pairEnd_) {
      left_ = out_;
      middle_ = std::min(out_ + width_, count);
      right_ = middle_;
      pairEnd_ = std::min(out_ + 2 * width_, count);
    }
    const size_t steps = std::min(budget, pairEnd_ - out_);
    for (size_t step = 0; step < steps; ++step) {
      // The right item goes first only when strictly less, which keeps equal items in order.
      // Testing left_ against middle_ first also keeps a used-up left run from being read.
      const bool takeRight = left_ == middle_ || (right_ < pairEnd_ && less_(items_[right_], items_[left_]));
      merged_[out_++] = items_[takeRight ? right_++ : left_++];
    }
    budget -= steps;
  }
  if (out_ < count) return;
  std::swap(items_, merged_);
  width_ *= 2;
  out_ = 0;
  pairEnd_ = 0;
  if (width_ >= count) phase_ = Phase::kLocate;
}

void CViewSortJob::LocateSome() {
  if (positions_.empty()) positions_.reserve(items_.size());
  for (const size_t end = std::min(next_ + kItemsPerStep, items_.size()); next_ < end; ++next_) {
    positions_.push_back(view_->PositionOf(items_[next_].task));
  }
  if (next_ < items_.size()) return;
  merged_ = {};
  phase_ = Phase::kApply;
  next_ = 0;
}

void CViewSortJob::Apply() {
  std::vector<CTaskCacheItem*> tasks;
  tasks.reserve(items_.size());
  for (const Item& item : items_) tasks.push_back(item.task);
  // Has to come before the order is applied, as afterwards the comparison would no longer show
  // whether anything moved.
  reordered_ = !IsInPlace();
  view_->ApplySortedOrder(tasks, positions_);
  view_->SetSortProperty(property_);
  phase_ = Phase::kRelease;
}

bool CViewSortJob::IsInPlace() const {
  if (items_.size() != view_->TaskCount()) return false;
  for (size_t at = 0; at < items_.size(); ++at) {
    // The positions come from earlier steps and the view may have changed since, so the task now
    // at each place is checked as well.
    if (positions_[at] != static_cast<int32_t>(at) || view_->TaskAt(static_cast<uint32_t>(at)) != items_[at].task) {
      return false;
    }
  }
  return true;
}

bool CViewSortJob::ReleaseSome() {
  for (size_t released = 0; released < kItemsPerStep && (!rows_.empty() || !held_.empty()); ++released) {
    if (!rows_.empty()) rows_.pop_back();
    if (!held_.empty()) held_.pop_back();
  }
  return !rows_.empty() || !held_.empty();
}

}  // namespace QzTessary
