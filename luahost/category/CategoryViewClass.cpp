/*
 * Exposes a category view to Lua scripts as a table of named methods. Simple getters and setters
 * come from shared row templates; the calls that need their own argument handling are written out
 * here. Those read or check their script arguments first, because an argument error leaves by
 * longjmp, and only then build vectors and call the view. The rows feed one class table, from
 * which the method list handed out at the end is derived.
 */
#include "category/ICategory.h"
#include "category/subset/ICategoryViewSubsetFilter.h"
#include "category/view/ICategoryView.h"
#include "luahost/callback/StartWithHandler.h"
#include "luahost/category/CategoryCallbacks.h"
#include "luahost/category/CategoryClasses.h"
#include "luahost/category/CategoryRows.h"
#include "luahost/method/LuaCallRows.h"
#include "taskmgr/IEnumTask.h"

namespace tessary::luahost {
namespace {

using View = ICategoryView;
using Row = MethodRow<View>;

// "Every index" of SelectTask: -1 as scripts write it, or the same 32 bits unsigned.
constexpr ULONG kAllIndexes = 0xFFFFFFFFu;

// hr and the view index; all ones (with S_FALSE) when the task is not in the view.
int GetTaskIndex(lua_State* L, void*, View* view) {
  auto* task = static_cast<ITaskBasic*>(ReadObjectArg(L, 2, names::kTaskBasic, ObjectCheck::Exact));
  return RunGuarded(L, names::kCategoryView, [&] {
    // Preset so that a call which writes nothing still gives a defined value; the script sees
    // these 32 set bits as -1.
    ULONG index = kAllIndexes;
    PushResultCode(L, view->GetTaskIndex(task, &index));
    PushInt32(L, index);
    // Both results are pushed even after a failure, so a script has to look at hr before it uses
    // the index.
    return 2;
  });
}

// 2: first index, 3: count, 4: TRUE for the full level, 5: optional
// handlers, 6: their cookie.
int LoadTaskAsync(lua_State* L, void*, View* view) {
  const auto first = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  const auto count = static_cast<ULONG>(ReadArg(L, 3, Arg::UInt32).integer);
  // Lua truth applies: nil, false or a missing argument gives FALSE, while the number 0 gives
  // TRUE.
  const BOOL full = lua_toboolean(L, 4) ? TRUE : FALSE;
  // The lambda captures the locals by reference, so it is valid only while this function is
  // running.
  return StartWithHandler<CCategoryViewLoadTaskCallbackImpl>(
      L, names::kCategoryView, 5, HandlerUse::Optional, [&](ICategoryViewLoadTaskCallback* callback, ULONG cookie) {
        return view->LoadTaskAsync(first, count, full, callback, cookie);
      });
}

// 2: a table of sort keys, 3: optional handlers, 4: their cookie.
int SortTaskAsync(lua_State* L, void*, View* view) {
  // Checked in full here but read only inside the lambda, so a wrong element raises its error
  // while no vector exists that the longjmp would leak.
  CheckArrayArg(L, 2, Arg::LenientInt);
  return StartWithHandler<CCategoryViewSortTaskCallbackImpl>(
      L, names::kCategoryView, 3, HandlerUse::Optional, [&](ICategoryViewSortTaskCallback* callback, ULONG cookie) {
        // The vector ends with the lambda, so the pointer is good only during the SortTaskAsync
        // call itself, even though the sort is asynchronous.
        const std::vector<ULONG> keys = ReadULongArray(L, 2, Arg::LenientInt);
        return view->SortTaskAsync(keys.empty() ? nullptr : keys.data(), static_cast<ULONG>(keys.size()), callback,
                                   cookie);
      });
}

// 2: the mode; 3: none (no index), -1 (every index) or a table of indexes.
// Any other number names no selection the view knows, so it is refused
// rather than ignored as if it had succeeded.
int SelectTask(lua_State* L, void*, View* view) {
  const auto mode = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  const bool none = lua_isnoneornil(L, 3);
  // lua_isnumber also accepts a string that converts to a number, so "-1" selects every index just
  // as -1 does.
  const bool number = !none && lua_isnumber(L, 3);
  if (!none && !number) CheckArrayArg(L, 3, Arg::UInt32);
  // Compared as a lua_Number, before any cast, since converting a negative or oversized number to
  // ULONG is undefined. -1 and 4294967295 pass; 0 or 5 ends in E_INVALIDARG without a call to the
  // view.
  const lua_Number all = number ? lua_tonumber(L, 3) : 0;
  if (number && all != -1 && all != static_cast<lua_Number>(kAllIndexes)) {
    PushResultCode(L, E_INVALIDARG);
    return 1;
  }
  return RunGuarded(L, names::kCategoryView, [&] {
    HRESULT hr = S_OK;
    if (none) {
      hr = view->SelectTask(mode, nullptr, 0);
    } else if (number) {
      // A null array with the all-ones count means every index; the same null array with count 0,
      // as above, means none.
      hr = view->SelectTask(mode, nullptr, kAllIndexes);
    } else {
      const std::vector<ULONG> indexes = ReadULongArray(L, 3, Arg::UInt32);
      // An empty table becomes a null array with count 0, so it acts exactly like an omitted
      // argument.
      hr = view->SelectTask(mode, indexes.empty() ? nullptr : indexes.data(), static_cast<ULONG>(indexes.size()));
    }
    PushResultCode(L, hr);
    return 1;
  });
}

// 2: the search kind, 3: the text; the filter is pushed after a success.
int CreateSubsetFilter(lua_State* L, void*, View* view) {
  const auto kind = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  const ArgValue text = ReadArg(L, 3, Arg::Text);
  // The temporary wide string lives until the call expression ends, so the view gets a pointer
  // that is valid for the whole of CreateSubsetFilter.
  return PushObjectResult<ICategoryViewSubsetFilter, names::kCategoryViewSubsetFilter, When::OnSuccess>(
      L, [&](ICategoryViewSubsetFilter** filter) { return view->CreateSubsetFilter(kind, WideOf(text).c_str(), filter); });
}

// Each getter that returns an array is paired with the view method that frees it, and the pair
// must stay matched. GetTaskSelected passes true and so gives two results even after a failure,
// where the sort property getters give hr alone.
constexpr auto kRows = std::to_array<Row>({
    ValueOut<&View::GetId>("GetId"),
    ValueOut<&View::GetType>("GetType"),
    HookRow<View>("GetCategory", &ObjectOut<ICategory, &View::GetCategory, names::kCategory>, "-> hr, Category?"),
    HookRow<View>("GetTask", &ObjectOutWith<ITaskBasic, &View::GetTask, names::kTaskBasic, Arg::UInt32>,
                  "uint32 -> hr, TaskBasic?"),
    ValueOut<&View::GetTaskCount>("GetTaskCount"),
    ValueOut<&View::GetUserUnreadTaskCount>("GetUserUnreadTaskCount"),
    HookRow<View>("GetTaskIndex", &GetTaskIndex, "TaskBasic -> hr, int32 index"),
    HookRow<View>("LoadTaskAsync", &LoadTaskAsync,
                  "uint32 first, uint32 count, bool full, [handler, uint32 cookie] -> hr"),
    HookRow<View>("GetAllTask", &AllTasksOut<&View::GetAllTask, &View::FreeTaskArray, BOOL>,
                  "bool -> hr, {TaskBasic}?"),
    HookRow<View>("EnumTask", &ObjectOutWith<IEnumTask, &View::EnumTask, names::kEnumTask, Arg::UInt32, Arg::Bool>,
                  "uint32, bool -> hr, EnumTask?"),
    HookRow<View>("MoveTask", &IndexesTo<&View::MoveTask, Arg::UInt32>, "{int} indexes, uint32 target -> hr"),
    HookRow<View>("SortTaskAsync", &SortTaskAsync, "{int} sort properties, [handler, uint32 cookie] -> hr"),
    HookRow<View>("GetTaskSortProperty", &IntArrayOrNil<&View::GetTaskSortProperty, &View::FreeSortProperty>,
                  "-> hr; ok: {int32}"),
    HookRow<View>("GetDefaultTaskSortProperty",
                  &IntArrayOrNil<&View::GetDefaultTaskSortProperty, &View::FreeSortProperty>, "-> hr; ok: {int32}"),
    HookRow<View>("SelectTask", &SelectTask, "uint32 mode, [{uint32} indexes or -1 for all] -> hr"),
    HookRow<View>("GetTaskSelected", &IntArrayOrNil<&View::GetTaskSelected, &View::FreeTaskSelected, true>,
                  "-> hr, {int32} or nil"),
    ValueIn<&View::SetActive, Arg::Bool>("SetActive"),
    ResultOnly<&View::IsActive>("IsActive"),
    HookRow<View>("CreateSubsetFilter", &CreateSubsetFilter, "uint32 kind, text -> hr; ok: CategoryViewSubsetFilter?"),
    ValueOut<&View::GetActiveTaskCount>("GetActiveTaskCount"),
    ValueOut<&View::GetSelectedTaskCount>("GetSelectedTaskCount"),
    ValueIn<&View::IsTaskSelected, Arg::LenientInt>("IsTaskSelected"),
    ValueIn<&View::SetTagValue, Arg::UInt32>("SetTagValue"),
    ValueOut<&View::GetTagValue>("GetTagValue"),
    TextIn<&View::SetDescription>("SetDescription"),
    ValueOut<&View::GetDescription, Out::TextNonEmpty>("GetDescription"),
    TextIn<&View::SetName>("SetName"),
    ValueOut<&View::GetName, Out::TextNonEmpty>("GetName"),
});

// Constexpr because MethodsOf takes the table as a template argument; the row count comes from
// kRows, so a new row needs no other change here.
constexpr ClassTable<View, kRows.size()> kTable{names::kCategoryView, HeldAs<View>, kRows, CollectLuaHolder};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

LuaClassMethods CategoryViewMethods() { return kMethods; }

}  // namespace tessary::luahost
