/*
 * Builds the Lua method table of a category object. A row pairs a script name with a function,
 * mostly a template instantiated with an interface method and the way its arguments are read.
 * Three methods are written by hand because they swap arguments or carry raw bytes. Script
 * arguments start at index 2, and CategoryMethods hands the finished table out.
 */
#include "category/ICategory.h"
#include "category/view/ICategoryView.h"
#include "luahost/category/CategoryClasses.h"
#include "luahost/category/CategoryRows.h"
#include "luahost/method/LuaCallRows.h"
#include "taskmgr/IEnumTask.h"

namespace tessary::luahost {
namespace {

using Category = ICategory;
using Row = MethodRow<Category>;

// 2: view type, 3: optional tag, 4: name, 5: description (both optional);
// the interface takes the description before the name.
int CreateView(lua_State* L, void*, Category* category) {
  // All four arguments are read before any string is built, because a wrong one raises a Lua error
  // that leaves the function at once.
  const auto type = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  const auto tag = static_cast<ULONG>(ReadArg(L, 3, Arg::OptTag).integer);
  const ArgValue name = ReadArg(L, 4, Arg::OptText);
  const ArgValue description = ReadArg(L, 5, Arg::OptText);
  return PushObjectResult<ICategoryView, names::kCategoryView, When::Always>(L, [&](ICategoryView** view) {
    // The strings are made inside the guarded call, and the holders free them after CreateView has
    // returned. With "Music" at index 4 and "All songs" at index 5, the interface receives "All
    // songs" first and "Music" second.
    platform::BstrHolder nameText = BstrOf(name);
    platform::BstrHolder descriptionText = BstrOf(description);
    return category->CreateView(type, tag, descriptionText.Get(), nameText.Get(), view);
  });
}

// The bytes of a Lua string, its zero bytes included.
int SetPasswordV2(lua_State* L, void*, Category* category) {
  size_t length = 0;
  // Raises an argument error for anything but a string or a number. The bytes belong to Lua and
  // stay valid while the value is on the stack, which covers the call below.
  const char* bytes = luaL_checklstring(L, 2, &length);
  return RunGuarded(L, names::kCategory, [&] {
    // The length goes along because the bytes may hold zeros: a, zero, b is passed as 3 bytes. The
    // terminator Lua keeps behind the string is not counted.
    PushResultCode(L, category->SetPasswordV2(reinterpret_cast<const BYTE*>(bytes), static_cast<ULONG>(length)));
    return 1;
  });
}

// hr and the stored bytes whole ("" when none came back); always two values.
int GetPasswordV2(lua_State* L, void*, Category* category) {
  return RunGuarded(L, names::kCategory, [&] {
    // Both start out empty, so a call that fails without setting them still gives the script an
    // empty string.
    BYTE* bytes = nullptr;
    ULONG length = 0;
    PushResultCode(L, category->GetPasswordV2(&bytes, &length));
    // The length is used only when there is a pointer. Lua makes its own copy here, so the buffer
    // can be given back right after, but not before.
    lua_pushlstring(L, bytes == nullptr ? "" : reinterpret_cast<const char*>(bytes), bytes == nullptr ? 0 : length);
    // The buffer goes back to the category that handed it out, and only when there is one.
    if (bytes != nullptr) category->FreePasswordV2(bytes);
    return 2;
  });
}

// The text in a HookRow tells what a script passes and gets, with square brackets for optional
// arguments and a question mark for an object or table that may be nil, so it has to be kept in
// step with the function beside it. The last argument of ObjectsIn is true for InsertChild, whose
// text lists an index, and false for InsertTask, whose text lists none. GetAllTask names
// FreeTaskArray as well, the counterpart for the array it receives.
constexpr auto kRows = std::to_array<Row>({
    ValueOut<&Category::GetId>("GetId"),
    HookRow<Category>("GetParent", &ObjectOut<Category, &Category::GetParent, names::kCategory>, "-> hr, Category?"),
    ValueOut<&Category::GetIndex>("GetIndex"),
    HookRow<Category>("CreateChild", &ObjectOutWith<Category, &Category::CreateChild, names::kCategory, Arg::UInt32>,
                      "uint32 -> hr, Category?"),
    ValueIn<&Category::DestroyChild, Arg::UInt32>("DestroyChild"),
    HookRow<Category>("InsertChild", &ObjectsIn<Category, &Category::InsertChild, names::kCategory, true>,
                      "Category or {Category}, uint32 index -> hr"),
    HookRow<Category>("GetChild", &ObjectOutWith<Category, &Category::GetChild, names::kCategory, Arg::LenientInt>,
                      "int -> hr, Category?"),
    ValueOut<&Category::GetChildCount>("GetChildCount"),
    HookRow<Category>("EnumChild", &ObjectOut<IEnumCategory, &Category::EnumChild, names::kEnumCategory>,
                      "-> hr, EnumCategory?"),
    HookRow<Category>("MoveChild", &IndexesTo<&Category::MoveChild, Arg::LenientInt>,
                      "{int} indexes, int target -> hr"),
    HookRow<Category>("CreateView", &CreateView,
                      "uint32 type, [tag], [text] name, [text] description -> hr, CategoryView?"),
    In<&Category::DestroyView, Arg::UInt32, Arg::OptTag>("DestroyView"),
    HookRow<Category>(
        "GetView",
        &ObjectOutWith<ICategoryView, &Category::GetView, names::kCategoryView, Arg::LenientInt, Arg::OptTag>,
        "int, [tag] -> hr, CategoryView?"),
    HookRow<Category>("EnumView", &ObjectOut<IEnumCategoryView, &Category::EnumView, names::kEnumCategoryView>,
                      "-> hr, EnumCategoryView?"),
    HookRow<Category>("InsertTask", &ObjectsIn<ITaskBasic, &Category::InsertTask, names::kTaskBasic, false>,
                      "TaskBasic or {TaskBasic} -> hr"),
    ValueIn<&Category::HasTask, Arg::Bool>("HasTask"),
    HookRow<Category>("GetAllTask", &AllTasksOut<&Category::GetAllTask, &Category::FreeTaskArray, ULONG>,
                      "bool -> hr, {TaskBasic}?"),
    HookRow<Category>("EnumTask", &ObjectOutWith<IEnumTask, &Category::EnumTask, names::kEnumTask, Arg::Bool>,
                      "bool -> hr, EnumTask?"),
    TextIn<&Category::SetName>("SetName"),
    ValueOut<&Category::GetName, Out::Text>("GetName"),
    TextIn<&Category::SetDescription>("SetDescription"),
    ValueOut<&Category::GetDescription, Out::Text>("GetDescription"),
    TextIn<&Category::SetDefaultPath>("SetDefaultPath"),
    ValueOut<&Category::GetDefaultPath, Out::Text>("GetDefaultPath"),
    ValueIn<&Category::SetIconIndex, Arg::LenientInt>("SetIconIndex"),
    ValueOut<&Category::GetIconIndex>("GetIconIndex"),
    TextIn<&Category::SetIconPath>("SetIconPath"),
    ValueOut<&Category::GetIconPath, Out::Text>("GetIconPath"),
    TextIn<&Category::SetUserName>("SetUserName"),
    ValueOut<&Category::GetUserName, Out::Text>("GetUserName"),
    TextIn<&Category::SetPassword>("SetPassword"),
    ValueOut<&Category::GetPassword, Out::Text>("GetPassword"),
    ValueOut<&Category::AssignCategoryViewTagValue>("AssignCategoryViewTagValue"),
    HookRow<Category>("SetPasswordV2", &SetPasswordV2, "bytes -> hr"),
    HookRow<Category>("GetPasswordV2", &GetPasswordV2, "-> hr, bytes"),
    In<&Category::SetScheduleStrategy, Arg::UInt32, Arg::UInt32, Arg::UInt32>("SetScheduleStrategy"),
    HookRow<Category>("GetScheduleStrategy", &ScheduleStrategyOut<&Category::GetScheduleStrategy>,
                      "-> hr; ok: int32, int32, int32"),
});

// The array's size is part of the table's type, so adding a row needs no count changed by hand.
// The table is used as a template argument below and must stay a compile-time constant.
constexpr ClassTable<Category, kRows.size()> kTable{names::kCategory, HeldAs<Category>, kRows, CollectLuaHolder};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

LuaClassMethods CategoryMethods() { return kMethods; }

}  // namespace tessary::luahost
