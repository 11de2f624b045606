/*
 * Turns category-manager, category and category-view events into calls of Lua listeners. An
 * override picks an event index and a push function that puts the event's values on the Lua stack,
 * then gives both to Deliver, which looks the index up in the sink's own container and dispatches.
 * The descriptor tables give those indexes their script names, so a table and the numbers in its
 * sink's overrides must change together. No override passes a `veto`, so the integer a listener
 * returns does not reach the code that fired the event.
 */
#include "luahost/sink/CategoryMgrSinks.h"

#include "category/ICategory.h"
#include "category/ICategoryMgr.h"
#include "category/view/ICategoryView.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/ManagerObjects.h"
#include "luahost/sink/SinkSources.h"
#include "task/ITaskBasic.h"

namespace tessary::luahost {
namespace {

// Index 0 is a real event as well as the number in the last row, so it is the null name that marks
// the end.
constexpr LuaDescriptorRow kCategoryMgrEvents[] = {
    {0, u"Initialized"}, {1, u"Uninitializing"}, {2, u"Uninitialized"}, {3, u"AggregateCategoryViewCreated"},
    {4, u"AggregateCategoryViewDestroying"}, {5, u"AggregateCategoryViewDestroyed"},
    {6, u"CurrentCategoryViewChanged"}, {0, nullptr}};
// A wrong number here or in CCategoryEvent would still compile and would call the listeners of
// another event, with values they do not expect.
constexpr LuaDescriptorRow kCategoryEvents[] = {
    {0, u"Initialized"},       {1, u"Uninitializing"},      {2, u"Uninitialized"},      {3, u"ChildCreated"},
    {4, u"ChildDestroying"},   {5, u"ChildDestroyed"},      {6, u"ChildInserted"},      {7, u"CategoryViewCreated"},
    {8, u"CategoryViewDestroying"}, {9, u"CategoryViewDestroyed"}, {10, u"TaskInserted"}, {11, u"TaskRemoving"},
    {12, u"TaskRemoved"},      {13, u"NameChanged"},        {14, u"DescriptionChanged"}, {15, u"DefaultPathChanged"},
    {16, u"IconIndexChanged"}, {17, u"IconPathChanged"},    {0, nullptr}};
// Numbers are private to a table: TaskInserted is 3 here but 10 for a category, so an index cannot
// be carried from one sink to another.
constexpr LuaDescriptorRow kCategoryViewEvents[] = {
    {0, u"Initialized"},  {1, u"Uninitializing"}, {2, u"Uninitialized"}, {3, u"TaskInserted"},
    {4, u"TaskRemoving"}, {5, u"TaskRemoved"},    {6, u"TaskMoving"},    {7, u"TaskMoved"},
    {8, u"TaskSorted"},   {9, u"UnreadTaskCountChanged"}, {10, u"TaskSelectedChanged"}, {11, u"ActiveChanged"},
    {12, u"TaskGrouped"}, {0, nullptr}};

// Used directly as the push function. The object comes from PushCategoryMgrObject, not from the
// manager pointer of the event, which is why the overrides leave that parameter unnamed.
int Manager(lua_State* L) {
  PushCategoryMgrObject(L);
  return 1;
}
// The lambda keeps a plain pointer and takes no reference, so it must not outlive the event call.
// Its result, 2, is the number of values pushed and has to follow any change in the pushes.
auto ManagerAnd(ICategoryView* view) {
  return [view](lua_State* L) {
    PushCategoryMgrObject(L);
    PushObjectOrNil(L, names::kCategoryView, view);
    return 2;
  };
}
// Source first, item second; listeners receive them by position. The class names decide which Lua
// class each pointer is pushed as, so a swapped pair would give an object the wrong methods.
auto SourceAndObject(const char* sourceClass, IUnknown* source, const char* itemClass, IUnknown* item) {
  return [=](lua_State* L) {
    PushObjectOrNil(L, sourceClass, source);
    PushObjectOrNil(L, itemClass, item);
    return 2;
  };
}
// Copies the array's address and count, not its entries, so it must run while the firer's array is
// still valid. A single item also arrives in a table: with `count` 1 the listener gets the source
// and a one-entry table.
template <class Item>
auto SourceAndTable(const char* sourceClass, IUnknown* source, const char* itemClass, Item* const* items,
                    ULONG count) {
  return [=](lua_State* L) {
    PushObjectOrNil(L, sourceClass, source);
    PushObjectTable(L, itemClass, items, count);
    return 2;
  };
}
// Three values: view, task table, reason. The reason goes through PushInt32, so it reaches the
// script as a number that is not interpreted here.
auto ViewTasksAnd(ICategoryView* view, ITaskBasic* const* tasks, ULONG count, ULONG reason) {
  return [=](lua_State* L) {
    PushObjectOrNil(L, names::kCategoryView, view);
    PushObjectTable(L, names::kTaskBasic, tasks, count);
    PushInt32(L, reason);
    return 3;
  };
}

}  // namespace

// The table chosen here gives meaning to the indexes in the overrides of this class.
CCategoryMgrEvent::CCategoryMgrEvent() : CLuaEventSink(kCategoryMgrEvents) {}
HRESULT CCategoryMgrEvent::OnInitialized(ICategoryMgr*) { return Deliver(0, Manager); }
HRESULT CCategoryMgrEvent::OnUninitializing(ICategoryMgr*) { return Deliver(1, Manager); }
HRESULT CCategoryMgrEvent::OnUninitialized(ICategoryMgr*) { return Deliver(2, Manager); }
HRESULT CCategoryMgrEvent::OnAggregateCategoryViewCreated(ICategoryMgr*, ICategoryView* view) {
  return Deliver(3, ManagerAnd(view));
}
HRESULT CCategoryMgrEvent::OnAggregateCategoryViewDestroying(ICategoryMgr*, ICategoryView* view) {
  return Deliver(4, ManagerAnd(view));
}
// The view is pushed here just as for the creating and destroying events, so its pointer must
// still be valid when this event fires.
HRESULT CCategoryMgrEvent::OnAggregateCategoryViewDestroyed(ICategoryMgr*, ICategoryView* view) {
  return Deliver(5, ManagerAnd(view));
}
// Brings no view, unlike the three events before it; a listener that needs the current view has to
// ask the manager.
HRESULT CCategoryMgrEvent::OnCurrentCategoryViewChanged(ICategoryMgr*) { return Deliver(6, Manager); }

CCategoryEvent::CCategoryEvent() : CLuaEventSink(kCategoryEvents) {}
HRESULT CCategoryEvent::OnInitialized(ICategory* c) { return Deliver(0, Source(names::kCategory, c)); }
HRESULT CCategoryEvent::OnUninitializing(ICategory* c) { return Deliver(1, Source(names::kCategory, c)); }
HRESULT CCategoryEvent::OnUninitialized(ICategory* c) { return Deliver(2, Source(names::kCategory, c)); }
// The parent comes first for the child events, and both values are Category objects, so only their
// position tells them apart.
HRESULT CCategoryEvent::OnChildCreated(ICategory* parent, ICategory* child) {
  return Deliver(3, SourceAndObject(names::kCategory, parent, names::kCategory, child));
}
HRESULT CCategoryEvent::OnChildDestroying(ICategory* parent, ICategory* child) {
  return Deliver(4, SourceAndObject(names::kCategory, parent, names::kCategory, child));
}
HRESULT CCategoryEvent::OnChildDestroyed(ICategory* parent, ICategory* child) {
  return Deliver(5, SourceAndObject(names::kCategory, parent, names::kCategory, child));
}
// Reports several children in one call, as a table in second place, where the other child events
// have a single object.
HRESULT CCategoryEvent::OnChildInserted(ICategory* parent, ICategory** categories, ULONG count) {
  return Deliver(6, SourceAndTable(names::kCategory, parent, names::kCategory, categories, count));
}
HRESULT CCategoryEvent::OnCategoryViewCreated(ICategory* c, ICategoryView* view) {
  return Deliver(7, SourceAndObject(names::kCategory, c, names::kCategoryView, view));
}
HRESULT CCategoryEvent::OnCategoryViewDestroying(ICategory* c, ICategoryView* view) {
  return Deliver(8, SourceAndObject(names::kCategory, c, names::kCategoryView, view));
}
HRESULT CCategoryEvent::OnCategoryViewDestroyed(ICategory* c, ICategoryView* view) {
  return Deliver(9, SourceAndObject(names::kCategory, c, names::kCategoryView, view));
}
// The three task events share one shape, category and then task table, and differ only in their
// index.
HRESULT CCategoryEvent::OnTaskInserted(ICategory* c, ITaskBasic** tasks, ULONG count) {
  return Deliver(10, SourceAndTable(names::kCategory, c, names::kTaskBasic, tasks, count));
}
HRESULT CCategoryEvent::OnTaskRemoving(ICategory* c, ITaskBasic** tasks, ULONG count) {
  return Deliver(11, SourceAndTable(names::kCategory, c, names::kTaskBasic, tasks, count));
}
HRESULT CCategoryEvent::OnTaskRemoved(ICategory* c, ITaskBasic** tasks, ULONG count) {
  return Deliver(12, SourceAndTable(names::kCategory, c, names::kTaskBasic, tasks, count));
}
// From here to the icon path, listeners get only the category; neither the old nor the new value
// is passed, so they must read it from the object.
HRESULT CCategoryEvent::OnNameChanged(ICategory* c) { return Deliver(13, Source(names::kCategory, c)); }
HRESULT CCategoryEvent::OnDescriptionChanged(ICategory* c) { return Deliver(14, Source(names::kCategory, c)); }
HRESULT CCategoryEvent::OnDefaultPathChanged(ICategory* c) { return Deliver(15, Source(names::kCategory, c)); }
HRESULT CCategoryEvent::OnIconIndexChanged(ICategory* c) { return Deliver(16, Source(names::kCategory, c)); }
HRESULT CCategoryEvent::OnIconPathChanged(ICategory* c) { return Deliver(17, Source(names::kCategory, c)); }

CCategoryViewEvent::CCategoryViewEvent() : CLuaEventSink(kCategoryViewEvents) {}
HRESULT CCategoryViewEvent::OnInitialized(ICategoryView* v) { return Deliver(0, Source(names::kCategoryView, v)); }
HRESULT CCategoryViewEvent::OnUninitializing(ICategoryView* v) {
  return Deliver(1, Source(names::kCategoryView, v));
}
HRESULT CCategoryViewEvent::OnUninitialized(ICategoryView* v) { return Deliver(2, Source(names::kCategoryView, v)); }
HRESULT CCategoryViewEvent::OnTaskInserted(ICategoryView* v, ITaskBasic** tasks, ULONG count) {
  return Deliver(3, SourceAndTable(names::kCategoryView, v, names::kTaskBasic, tasks, count));
}
HRESULT CCategoryViewEvent::OnTaskRemoving(ICategoryView* v, ITaskBasic** tasks, ULONG count) {
  return Deliver(4, SourceAndTable(names::kCategoryView, v, names::kTaskBasic, tasks, count));
}
HRESULT CCategoryViewEvent::OnTaskRemoved(ICategoryView* v, ITaskBasic** tasks, ULONG count) {
  return Deliver(5, SourceAndTable(names::kCategoryView, v, names::kTaskBasic, tasks, count));
}
// The reason follows the task table as the third value, which the insert and remove events do not
// have.
HRESULT CCategoryViewEvent::OnTaskMoving(ICategoryView* v, ITaskBasic** tasks, ULONG count, ULONG reason) {
  return Deliver(6, ViewTasksAnd(v, tasks, count, reason));
}
HRESULT CCategoryViewEvent::OnTaskMoved(ICategoryView* v, ITaskBasic** tasks, ULONG count, ULONG reason) {
  return Deliver(7, ViewTasksAnd(v, tasks, count, reason));
}
// No tasks come with this event: the reason is given right after the view, not after a table as in
// the move events.
HRESULT CCategoryViewEvent::OnTaskSorted(ICategoryView* v, ULONG reason) {
  return Deliver(8, SourceAnd(names::kCategoryView, v, reason));
}
// The new count is not passed; a listener has to ask the view for it.
HRESULT CCategoryViewEvent::OnUnreadTaskCountChanged(ICategoryView* v) {
  return Deliver(9, Source(names::kCategoryView, v));
}
HRESULT CCategoryViewEvent::OnTaskSelectedChanged(ICategoryView* v) {
  return Deliver(10, Source(names::kCategoryView, v));
}
HRESULT CCategoryViewEvent::OnActiveChanged(ICategoryView* v) { return Deliver(11, Source(names::kCategoryView, v)); }

}  // namespace tessary::luahost
