// Scripts name the category view types before the aggregate ones, and a
// view's name before its description; the manager's interface takes them
// the other way round, so the rows swap them.

#include "category/ICategory.h"
#include "category/ICategoryMgr.h"
#include "category/view/ICategoryView.h"
#include "luahost/callback/StartWithHandler.h"
#include "luahost/category/CategoryCallbacks.h"
#include "luahost/category/CategoryClasses.h"
#include "luahost/category/CategoryRows.h"
#include "luahost/frame/CLuaManagers.h"
#include "luahost/method/LuaCallRows.h"
#include "luahost/sink/SinkListeners.h"

namespace tessary::luahost {
namespace {

using Manager = ICategoryMgr;
using Row = MethodRow<Manager>;
using Sinks = HolderSinkRows<CLuaCategoryMgr, Manager, &Manager::AttachListener, &Manager::DetachListener>;

// The cast is unchecked, so this may only be paired with blocks that hold a CLuaCategoryMgr, as
// kTable does. The manager is asked of the holder rather than read from the block directly.
Manager* ManagerOf(void* block) { return static_cast<CLuaCategoryMgr*>(block)->Manager(); }

// 2: the category view types, 3: the aggregate ones; each a table.
int SetNecessaryCategoryViewType(lua_State* L, void*, Manager* manager) {
  // Both arguments are checked before a vector exists, since a failed check raises a Lua error.
  // The vectors are then built inside the guard.
  CheckArrayArg(L, 2, Arg::LenientInt);
  CheckArrayArg(L, 3, Arg::LenientInt);
  return RunGuarded(L, names::kCategoryMgr, [&] {
    const std::vector<ULONG> category = ReadULongArray(L, 2, Arg::LenientInt);
    const std::vector<ULONG> aggregate = ReadULongArray(L, 3, Arg::LenientInt);
    // An empty list goes over as a null pointer with count 0. With {1, 2} at index 2 and {} at
    // index 3, the manager receives null, 0, then the two category types and 2.
    PushResultCode(L, manager->SetNecessaryCategoryViewType(
                          aggregate.empty() ? nullptr : aggregate.data(), static_cast<ULONG>(aggregate.size()),
                          category.empty() ? nullptr : category.data(), static_cast<ULONG>(category.size())));
    return 1;
  });
}

// hr, the category view types and the aggregate ones, each a table or nil.
int GetNecessaryCategoryViewType(lua_State* L, void*, Manager* manager) {
  return RunGuarded(L, names::kCategoryMgr, [&] {
    // Null and zero to begin with, so nothing undefined is read below when the manager fails
    // without filling them.
    ULONG* aggregate = nullptr;
    ULONG* category = nullptr;
    ULONG aggregateCount = 0;
    ULONG categoryCount = 0;
    PushResultCode(L, manager->GetNecessaryCategoryViewType(&aggregate, &aggregateCount, &category, &categoryCount));
    // The manager fills the aggregate array first, but the script gets the category types first,
    // the same order in which it sets them.
    PushIntTable(L, category, categoryCount);
    PushIntTable(L, aggregate, aggregateCount);
    // Must come after both tables are filled, because they are read from these arrays. It runs
    // whatever the result code was, and takes the aggregate array first.
    manager->ReleaseNecessaryCategoryViewTypeData(aggregate, category);
    return 3;
  });
}

// The arrays GetNecessaryCategoryViewType hands out are given back by that
// method itself, so a script has nothing to release: its tables are checked
// and never handed to the manager's free, which would free memory the
// manager never allocated.
int ReleaseNecessaryCategoryViewTypeData(lua_State* L, void*, Manager*) {
  for (int index = 2; index <= 3; ++index) {
    // A table passes at once without being read as a number; anything else must read as a nonzero
    // integer. So ({}, 5) gives S_OK, while ({}, 0) stops at index 3 with E_INVALIDARG.
    if (!lua_istable(L, index) && ReadArg(L, index, Arg::LenientInt).integer == 0) {
      PushResultCode(L, E_INVALIDARG);
      return 1;
    }
  }
  PushResultCode(L, S_OK);
  return 1;
}

// The handler is at index 2 and its cookie at index 3. With no handler the load still starts, with
// a null callback and cookie 0. A value that is neither function nor table, such as `false`,
// starts nothing and the script gets no values back.
int LoadInitiallyAsync(lua_State* L, void*, Manager* manager) {
  return StartWithHandler<CCategoryMgrLoadInitiallyCallbackImpl>(
      L, names::kCategoryMgr, 2, HandlerUse::Optional,
      [&](ICategoryMgrLoadInitiallyCallback* callback, ULONG cookie) {
        // StartWithHandler drops its own reference once this returns, so the callback lives on
        // only through a reference taken by the manager.
        return manager->LoadInitiallyAsync(callback, cookie);
      });
}

// A Lua string at `index` with its full length (zero bytes kept); absent or
// nil reads as "".
ArgValue FullTextAt(lua_State* L, int index) {
  // The text is an empty string and not null, so an omitted name or description looks the same to
  // the caller as "".
  if (lua_isnoneornil(L, index)) return {0, "", 0};
  ArgValue value{0, nullptr, 0};
  // Fills text and length in one call. A number is accepted and converted to a string in place,
  // while other types raise an argument error. The pointer stays valid only while the value
  // remains on the stack.
  value.text = luaL_checklstring(L, index, &value.length);
  return value;
}

// 2: view type, 3: optional tag, 4: name, 5: description (both optional,
// kept whole); the result code only.
int CreateAggregateCategoryView(lua_State* L, void*, Manager* manager) {
  // The view type is read leniently here, whereas a category's CreateView demands a UInt32. All
  // reads come before the guard, as an argument error must not skip the release of the strings
  // built inside it.
  const auto type = static_cast<ULONG>(ReadArg(L, 2, Arg::LenientInt).integer);
  const auto tag = static_cast<ULONG>(ReadArg(L, 3, Arg::OptTag).integer);
  const ArgValue name = FullTextAt(L, 4);
  const ArgValue description = FullTextAt(L, 5);
  return RunGuarded(L, names::kCategoryMgr, [&] {
    platform::BstrHolder nameText = BstrOf(name);
    platform::BstrHolder descriptionText = BstrOf(description);
    // Description before name, the reverse of the script's order. No view comes back from this
    // call; a script gets the object through GetAggregateCategoryView, by type and tag.
    PushResultCode(L, manager->CreateAggregateCategoryView(type, tag, descriptionText.Get(), nameText.Get()));
    return 1;
  });
}

// 2: an optional view object; nil passes no view.
int SetCurrentCategoryView(lua_State* L, void*, Manager* manager) {
  // The class name given to the check is what makes the cast valid, and the final `true` lets nil
  // through as a null view. The pointer is borrowed from the Lua object at index 2, so nothing is
  // released here.
  auto* view = static_cast<ICategoryView*>(ReadObjectArg(L, 2, names::kCategoryView, ObjectCheck::Exact, true));
  return RunGuarded(L, names::kCategoryMgr, [&] {
    PushResultCode(L, manager->SetCurrentCategoryView(view));
    return 1;
  });
}

// An Attach row and its Detach row must name the same field of the holder, or a script could not
// undo its own attachment. GetCurrentCategoryView uses ObjectOnSuccess, so after a failure the
// script gets the result code alone; the ObjectOut rows are described as giving a second value in
// either case.
constexpr auto kRows = std::to_array<Row>({
    Sinks::Attach<&CLuaCategoryMgr::categoryMgrEvent>("AttachCategoryMgrEvent"),
    Sinks::Detach<&CLuaCategoryMgr::categoryMgrEvent>("DetachCategoryMgrEvent"),
    Sinks::Attach<&CLuaCategoryMgr::categoryEvent>("AttachCategoryEvent"),
    Sinks::Detach<&CLuaCategoryMgr::categoryEvent>("DetachCategoryEvent"),
    Sinks::Attach<&CLuaCategoryMgr::categoryViewEvent>("AttachCategoryViewEvent"),
    Sinks::Detach<&CLuaCategoryMgr::categoryViewEvent>("DetachCategoryViewEvent"),
    HookRow<Manager>("SetNecessaryCategoryViewType", &SetNecessaryCategoryViewType,
                     "{int} category types, {int} aggregate types -> hr"),
    HookRow<Manager>("GetNecessaryCategoryViewType", &GetNecessaryCategoryViewType,
                     "-> hr, {int32} category types, {int32} aggregate types"),
    HookRow<Manager>("ReleaseNecessaryCategoryViewTypeData", &ReleaseNecessaryCategoryViewTypeData,
                     "table or number, table or number -> hr"),
    HookRow<Manager>("LoadInitiallyAsync", &LoadInitiallyAsync, "[handler, uint32 cookie] -> hr"),
    HookRow<Manager>("GetRootCategory", &ObjectOut<ICategory, &Manager::GetRootCategory, names::kCategory>,
                     "-> hr, Category?"),
    HookRow<Manager>("CreateAggregateCategoryView", &CreateAggregateCategoryView,
                     "int type, [tag], [text] name, [text] description -> hr"),
    In<&Manager::DestroyAggregateCategoryView, Arg::LenientInt, Arg::OptTag>("DestroyAggregateCategoryView"),
    HookRow<Manager>("GetAggregateCategoryView",
                     &ObjectOutWith<ICategoryView, &Manager::GetAggregateCategoryView, names::kCategoryView,
                                    Arg::LenientInt, Arg::OptTag>,
                     "int, [tag] -> hr, CategoryView?"),
    HookRow<Manager>("EnumAggregateCategoryView",
                     &ObjectOut<IEnumCategoryView, &Manager::EnumAggregateCategoryView, names::kEnumCategoryView>,
                     "-> hr, EnumCategoryView?"),
    HookRow<Manager>("FindCategory", &ObjectOutWith<ICategory, &Manager::FindCategory, names::kCategory, Arg::Text>,
                     "text -> hr, Category?"),
    HookRow<Manager>("SetCurrentCategoryView", &SetCurrentCategoryView, "[CategoryView] -> hr"),
    HookRow<Manager>("GetCurrentCategoryView",
                     &ObjectOnSuccess<ICategoryView, &Manager::GetCurrentCategoryView, names::kCategoryView>,
                     "-> hr; ok: CategoryView?"),
    HookRow<Manager>("GetCategoryFromId",
                     &ObjectOutWith<ICategory, &Manager::GetCategoryFromId, names::kCategory, Arg::LenientInt>,
                     "int -> hr, Category?"),
    HookRow<Manager>(
        "GetCategoryViewFromId",
        &ObjectOutWith<ICategoryView, &Manager::GetCategoryViewFromId, names::kCategoryView, Arg::LenientInt>,
        "int -> hr, CategoryView?"),
    HookRow<Manager>("GetCurrentUserCategory",
                     &ObjectOut<ICategory, &Manager::GetCurrentUserCategory, names::kCategory>, "-> hr, Category?"),
    ValueOut<&Manager::AssignAggregateCategoryViewTagValue>("AssignAggregateCategoryViewTagValue"),
    In<&Manager::SetAggregateScheduleStrategy, Arg::UInt32, Arg::UInt32, Arg::UInt32>("SetAggregateScheduleStrategy"),
    HookRow<Manager>("GetAggregateScheduleStrategy", &ScheduleStrategyOut<&Manager::GetAggregateScheduleStrategy>,
                     "-> hr; ok: int32, int32, int32"),
});

// Unlike the category's table, this one finds its interface through ManagerOf and names no collect
// function.
constexpr ClassTable<Manager, kRows.size()> kTable{names::kCategoryMgr, ManagerOf, kRows};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

// The rows and the table are local to this source, so this is how other code reaches them.
LuaClassMethods CategoryMgrMethods() { return kMethods; }

}  // namespace tessary::luahost
