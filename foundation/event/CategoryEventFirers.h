/*
 * Passes the events of the manager, a category or a view to the attached sinks: an operation names
 * its event by member pointer and hands it with the arguments to Fire or FireTimed in the base,
 * which loop over a copy of the sink list. The firers keep no state beyond that list and check
 * neither arguments nor order, so sending a Removing event before its Removed one is up to the
 * caller. Only the view firer has timed events, each tied to a StatisticsEvent number that selects
 * its slot in the statistics arrays.
 */
#pragma once
// The three firers of the category manager.
// Each Fire operation calls its event on every attached sink (see
// CEventFirerT) and answers S_OK; timed ones are counted into the
// statistics section. Owning thread only.

#include "foundation/event/EventFirerT.h"
#include "foundation/event/StatisticsLayout.h"
#include "foundation/event/CategoryEvents.h"

namespace QzGlobal {

// The member pointer ties each operation to its event's signature, so changing an event's
// parameters in the interface without changing them here fails to compile. None of these firings
// is timed.
class CCategoryMgrEventFirer : public CEventFirerT<ICategoryMgrEvent> {
 public:
  HRESULT FireInitialized(ICategoryMgr* manager) { return Fire(&ICategoryMgrEvent::OnInitialized, manager); }
  HRESULT FireUninitializing(ICategoryMgr* manager) { return Fire(&ICategoryMgrEvent::OnUninitializing, manager); }
  HRESULT FireUninitialized(ICategoryMgr* manager) { return Fire(&ICategoryMgrEvent::OnUninitialized, manager); }
  HRESULT FireAggregateCategoryViewCreated(ICategoryMgr* manager, ICategoryView* view) { return Fire(&ICategoryMgrEvent::OnAggregateCategoryViewCreated, manager, view); }
  HRESULT FireAggregateCategoryViewDestroying(ICategoryMgr* manager, ICategoryView* view) { return Fire(&ICategoryMgrEvent::OnAggregateCategoryViewDestroying, manager, view); }
  HRESULT FireAggregateCategoryViewDestroyed(ICategoryMgr* manager, ICategoryView* view) { return Fire(&ICategoryMgrEvent::OnAggregateCategoryViewDestroyed, manager, view); }
  HRESULT FireCurrentCategoryViewChanged(ICategoryMgr* manager) { return Fire(&ICategoryMgrEvent::OnCurrentCategoryViewChanged, manager); }
};

// Nothing here is timed, the task events included: a task insertion fired here adds nothing to
// slot 11, which belongs to the view firer's operation of the same name.
class CCategoryEventFirer : public CEventFirerT<ICategoryEvent> {
 public:
  HRESULT FireInitialized(ICategory* category) { return Fire(&ICategoryEvent::OnInitialized, category); }
  HRESULT FireUninitializing(ICategory* category) { return Fire(&ICategoryEvent::OnUninitializing, category); }
  HRESULT FireUninitialized(ICategory* category) { return Fire(&ICategoryEvent::OnUninitialized, category); }
  HRESULT FireChildCreated(ICategory* parent, ICategory* child) { return Fire(&ICategoryEvent::OnChildCreated, parent, child); }
  HRESULT FireChildDestroying(ICategory* parent, ICategory* child) { return Fire(&ICategoryEvent::OnChildDestroying, parent, child); }
  HRESULT FireChildDestroyed(ICategory* parent, ICategory* child) { return Fire(&ICategoryEvent::OnChildDestroyed, parent, child); }
  // One call covers the whole batch. Each sink gets the same array pointer and count, so an entry
  // overwritten by one sink is what the next one sees.
  HRESULT FireChildInserted(ICategory* parent, ICategory** categories, ULONG count) { return Fire(&ICategoryEvent::OnChildInserted, parent, categories, count); }
  HRESULT FireCategoryViewCreated(ICategory* category, ICategoryView* view) { return Fire(&ICategoryEvent::OnCategoryViewCreated, category, view); }
  HRESULT FireCategoryViewDestroying(ICategory* category, ICategoryView* view) { return Fire(&ICategoryEvent::OnCategoryViewDestroying, category, view); }
  HRESULT FireCategoryViewDestroyed(ICategory* category, ICategoryView* view) { return Fire(&ICategoryEvent::OnCategoryViewDestroyed, category, view); }
  // The array is not copied on the way to the sinks, so it must stay valid until the last of them
  // has returned.
  HRESULT FireTaskInserted(ICategory* category, ITaskBasic** tasks, ULONG count) { return Fire(&ICategoryEvent::OnTaskInserted, category, tasks, count); }
  HRESULT FireTaskRemoving(ICategory* category, ITaskBasic** tasks, ULONG count) { return Fire(&ICategoryEvent::OnTaskRemoving, category, tasks, count); }
  HRESULT FireTaskRemoved(ICategory* category, ITaskBasic** tasks, ULONG count) { return Fire(&ICategoryEvent::OnTaskRemoved, category, tasks, count); }
  HRESULT FireNameChanged(ICategory* category) { return Fire(&ICategoryEvent::OnNameChanged, category); }
  HRESULT FireDescriptionChanged(ICategory* category) { return Fire(&ICategoryEvent::OnDescriptionChanged, category); }
  HRESULT FireDefaultPathChanged(ICategory* category) { return Fire(&ICategoryEvent::OnDefaultPathChanged, category); }
  HRESULT FireIconIndexChanged(ICategory* category) { return Fire(&ICategoryEvent::OnIconIndexChanged, category); }
  HRESULT FireIconPathChanged(ICategory* category) { return Fire(&ICategoryEvent::OnIconPathChanged, category); }
};

// Five of these twelve events are timed. FireTimed copies the sink list before the clock starts
// and then times the whole loop as one record: three sinks taking 100 ticks each give about 300
// ticks under one number, not three entries. A firing with no sinks attached is still recorded.
class CCategoryViewEventFirer : public CEventFirerT<ICategoryViewEvent> {
 public:
  HRESULT FireInitialized(ICategoryView* view) { return Fire(&ICategoryViewEvent::OnInitialized, view); }
  HRESULT FireUninitializing(ICategoryView* view) { return Fire(&ICategoryViewEvent::OnUninitializing, view); }
  HRESULT FireUninitialized(ICategoryView* view) { return Fire(&ICategoryViewEvent::OnUninitialized, view); }
  // The number, 11 here, is an index into the three event sections, which hold 17 entries each (0
  // to 16). An event numbered above 16 would need larger sections in kStatisticsSections.
  HRESULT FireTaskInserted(ICategoryView* view, ITaskBasic** tasks, ULONG count) { return FireTimed(EVENT_CATEGORY_VIEW_TASK_INSERTED, &ICategoryViewEvent::OnTaskInserted, view, tasks, count); }
  HRESULT FireTaskRemoving(ICategoryView* view, ITaskBasic** tasks, ULONG count) { return Fire(&ICategoryViewEvent::OnTaskRemoving, view, tasks, count); }
  HRESULT FireTaskRemoved(ICategoryView* view, ITaskBasic** tasks, ULONG count) { return FireTimed(EVENT_CATEGORY_VIEW_TASK_REMOVED, &ICategoryViewEvent::OnTaskRemoved, view, tasks, count); }
  // The reason reaches the sinks as given, without being interpreted here. As with removal, only
  // the completed half of the pair is timed.
  HRESULT FireTaskMoving(ICategoryView* view, ITaskBasic** tasks, ULONG count, ULONG reason) { return Fire(&ICategoryViewEvent::OnTaskMoving, view, tasks, count, reason); }
  HRESULT FireTaskMoved(ICategoryView* view, ITaskBasic** tasks, ULONG count, ULONG reason) { return FireTimed(EVENT_CATEGORY_VIEW_TASK_MOVED, &ICategoryViewEvent::OnTaskMoved, view, tasks, count, reason); }
  HRESULT FireTaskSorted(ICategoryView* view, ULONG reason) { return FireTimed(EVENT_CATEGORY_VIEW_TASK_SORTED, &ICategoryViewEvent::OnTaskSorted, view, reason); }
  HRESULT FireUnreadTaskCountChanged(ICategoryView* view) { return Fire(&ICategoryViewEvent::OnUnreadTaskCountChanged, view); }
  HRESULT FireTaskSelectedChanged(ICategoryView* view) { return FireTimed(EVENT_CATEGORY_VIEW_TASK_SELECTED_CHANGED, &ICategoryViewEvent::OnTaskSelectedChanged, view); }
  HRESULT FireActiveChanged(ICategoryView* view) { return Fire(&ICategoryViewEvent::OnActiveChanged, view); }
};

}  // namespace QzGlobal
