/*
 * Declares three sinks that receive category-manager, category and category-view events and pass
 * them to Lua listeners. They take identity, reference counting and the listener container from
 * CLuaEventSink, and add a constructor that selects the event table and the overrides that
 * translate the arguments. They declare no data of their own, so the only state is the set of
 * listeners in the base.
 */
#pragma once

// The three sinks of the category-manager holder.
//
// Threads: the owning thread.

#include "foundation/event/CategoryEvents.h"
#include "luahost/sink/CLuaEventSink.h"

namespace tessary::luahost {

// Listeners get the manager object first and, for the three aggregate-view events, the view
// second.
class CCategoryMgrEvent final : public CLuaEventSink<ICategoryMgrEvent> {
 public:
  CCategoryMgrEvent();
  HRESULT OnInitialized(ICategoryMgr* manager) override;
  HRESULT OnUninitializing(ICategoryMgr* manager) override;
  HRESULT OnUninitialized(ICategoryMgr* manager) override;
  HRESULT OnAggregateCategoryViewCreated(ICategoryMgr* manager, ICategoryView* view) override;
  HRESULT OnAggregateCategoryViewDestroying(ICategoryMgr* manager, ICategoryView* view) override;
  HRESULT OnAggregateCategoryViewDestroyed(ICategoryMgr* manager, ICategoryView* view) override;
  HRESULT OnCurrentCategoryViewChanged(ICategoryMgr* manager) override;
};

// The sink stores no category: the one an event concerns is known only from the first argument,
// which listeners also get first, so one listener can serve many categories.
class CCategoryEvent final : public CLuaEventSink<ICategoryEvent> {
 public:
  CCategoryEvent();
  HRESULT OnInitialized(ICategory* category) override;
  HRESULT OnUninitializing(ICategory* category) override;
  HRESULT OnUninitialized(ICategory* category) override;
  HRESULT OnChildCreated(ICategory* parent, ICategory* child) override;
  HRESULT OnChildDestroying(ICategory* parent, ICategory* child) override;
  HRESULT OnChildDestroyed(ICategory* parent, ICategory* child) override;
  HRESULT OnChildInserted(ICategory* parent, ICategory** categories, ULONG count) override;
  HRESULT OnCategoryViewCreated(ICategory* category, ICategoryView* view) override;
  HRESULT OnCategoryViewDestroying(ICategory* category, ICategoryView* view) override;
  HRESULT OnCategoryViewDestroyed(ICategory* category, ICategoryView* view) override;
  // `tasks` holds `count` entries borrowed for the call. They travel as one table, so inserting
  // five tasks in one event means one dispatch, not five.
  HRESULT OnTaskInserted(ICategory* category, ITaskBasic** tasks, ULONG count) override;
  HRESULT OnTaskRemoving(ICategory* category, ITaskBasic** tasks, ULONG count) override;
  HRESULT OnTaskRemoved(ICategory* category, ITaskBasic** tasks, ULONG count) override;
  HRESULT OnNameChanged(ICategory* category) override;
  HRESULT OnDescriptionChanged(ICategory* category) override;
  HRESULT OnDefaultPathChanged(ICategory* category) override;
  HRESULT OnIconIndexChanged(ICategory* category) override;
  HRESULT OnIconPathChanged(ICategory* category) override;
};

// Works as the category sink does, with the view as the source; the same task events have
// different indexes here.
class CCategoryViewEvent final : public CLuaEventSink<ICategoryViewEvent> {
 public:
  CCategoryViewEvent();
  HRESULT OnInitialized(ICategoryView* view) override;
  HRESULT OnUninitializing(ICategoryView* view) override;
  HRESULT OnUninitialized(ICategoryView* view) override;
  HRESULT OnTaskInserted(ICategoryView* view, ITaskBasic** tasks, ULONG count) override;
  HRESULT OnTaskRemoving(ICategoryView* view, ITaskBasic** tasks, ULONG count) override;
  HRESULT OnTaskRemoved(ICategoryView* view, ITaskBasic** tasks, ULONG count) override;
  // `reason` is passed on as it comes, without any check of its value.
  HRESULT OnTaskMoving(ICategoryView* view, ITaskBasic** tasks, ULONG count, ULONG reason) override;
  HRESULT OnTaskMoved(ICategoryView* view, ITaskBasic** tasks, ULONG count, ULONG reason) override;
  HRESULT OnTaskSorted(ICategoryView* view, ULONG reason) override;
  HRESULT OnUnreadTaskCountChanged(ICategoryView* view) override;
  HRESULT OnTaskSelectedChanged(ICategoryView* view) override;
  HRESULT OnActiveChanged(ICategoryView* view) override;
};

}  // namespace tessary::luahost
