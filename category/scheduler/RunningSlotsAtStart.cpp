/*
 * Decides whether one more task may start by counting, not by keeping a tally that could drift.
 * FindCountingView picks the view and its limit together, CountScheduledTasks counts the slot
 * holders shown in that view, and AreRunningSlotsTaken compares the two.
 */
#include "category/scheduler/RunningSlotsAtStart.h"

#include "category/CCategory.h"
#include "category/CCategoryMgr.h"
#include "category/view/CCategoryView.h"
#include "task/CTaskBasic.h"
#include "taskmgr/CTaskCache.h"
#include "taskmgr/CTaskMgr.h"

namespace QzTessary {

namespace {

struct CountingView {
  CCategoryView* view = nullptr;
  uint32_t limit = 0;
};

// A category without a schedule view falls through to the manager's view, like a task without a
// category. An empty result means that no limit applies.
CountingView FindCountingView(CCategoryMgr& categoryMgr, CTaskBasic& task) {
  if (CCategory* category = task.GetOwnerCategory()) {
    if (CCategoryView* view = category->Views().GetScheduleView())
      return {view, category->Views().GetMaxRunningTaskCount()};
  }
  CCategoryViewOwner& aggregate = categoryMgr.AggregateViews();
  CCategoryView* view = aggregate.GetScheduleView();
  if (view == nullptr || view->FindTaskIndex(&task) == CCategoryView::kNoIndex) return {};
  return {view, aggregate.GetMaxRunningTaskCount()};
}

uint32_t CountScheduledTasks(const CTaskCache& cache, CCategoryView& view) {
  uint32_t count = 0;
  cache.ForEachMayHoldRunningSlot([&count, &view](CTaskCacheItem& item) {
    auto* task = dynamic_cast<CTaskBasic*>(&item);
    if (task == nullptr || (task->GetFlags() & CTaskBasic::kFreeFromSchedule) != 0) return;
    // The cache visits only statuses that may hold a slot; a waiting task
    // holds one only while it keeps its engine task.
    if (task->GetStatusValue() == TS_StartWaiting && !task->IsWaitingWithEngineTask()) return;
    // The cache spans all views, so membership in the counted view is tested for each slot holder.
    if (view.FindTaskIndex(task) != CCategoryView::kNoIndex) ++count;
  });
  return count;
}

}  // namespace

bool AreRunningSlotsTaken(CTaskMgr& taskMgr, CTaskBasic& task, bool selfCounted) {
  CCategoryMgr* categoryMgr = taskMgr.GetCategoryMgr();
  if (categoryMgr == nullptr) return false;
  const CountingView counting = FindCountingView(*categoryMgr, task);
  if (counting.view == nullptr) return false;
  uint32_t count = CountScheduledTasks(taskMgr.GetTaskCache(), *counting.view);
  // With limit 3 and three counted, the task among them, 2 >= 3 is false and it may go on. The
  // test for 0 keeps the unsigned count from wrapping to a huge value that would read as full.
  if (selfCounted && count > 0) --count;
  return count >= counting.limit;
}

}  // namespace QzTessary
