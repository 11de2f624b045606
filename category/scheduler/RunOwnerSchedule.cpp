/*
 * Wraps the owner's schedule view in three callbacks (task count, entry by index, move), so the
 * scheduler reads and reorders the live view without keeping a copy.
 */
#include "category/scheduler/RunOwnerSchedule.h"

#include "category/scheduler/CStartScheduler.h"
#include "category/scheduler/CTaskRecordScheduleView.h"
#include "category/view/CCategoryView.h"
#include "category/view/CCategoryViewOwner.h"

namespace QzTessary {

void RunOwnerSchedule(CCategoryViewOwner& owner) {
  CCategoryView* view = owner.GetScheduleView();
  if (view == nullptr) return;
  CTaskRecordScheduleView schedule(
      [view] { return view->TaskCount(); },
      [view](size_t index) { return view->GetTaskEntry(static_cast<uint32_t>(index)); },
      [view](std::span<const uint32_t> indexes) {
        // The last index is worked out when a move happens, not when the callback is made, so it
        // fits the count at that moment.
        view->MoveTasks(indexes.data(), static_cast<uint32_t>(indexes.size()),
                        static_cast<uint32_t>(view->TaskCount() - 1), CCategoryView::kMovedByScheduler);
      });
  CStartScheduler::RunPass(schedule, owner.GetMaxRunningTaskCount(), owner.GetStallSeconds());
}

}  // namespace QzTessary
