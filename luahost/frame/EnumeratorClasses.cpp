/*
 * Exposes three counted enumerators to scripts through one set of templates. EnumeratorRows builds
 * the same four rows for an enumerator type, its item type and their two class names; a ClassTable
 * adds the way to reach the held pointer and the collector, and MethodsOf turns that into the list
 * the registry asks for. Only Next has a body of its own here; the other rows use shared adapters.
 */
#include "luahost/frame/EnumeratorClasses.h"

#include <vector>

#include "luahost/frame/LuaClassNames.h"
#include "category/ICategory.h"
#include "category/view/ICategoryView.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "task/ITaskBasic.h"
#include "taskmgr/IEnumTask.h"

namespace tessary::luahost {
namespace {

// A count of items a script may ask for at once: a negative or huge count
// must not become a huge allocation.
constexpr lua_Integer kMaxNext = 4096;

// The result code, then a table of the items fetched (a hole where the
// enumerator gave a null one), or nil when none were; always two values.
template <class Enumerator, class Item, const char* ItemClass, const char* EnumClass>
int Next(lua_State* L, void*, Enumerator* enumerator) {
  const lua_Integer count = static_cast<lua_Integer>(ReadArg(L, 2, Arg::Int32).integer);
  // Refused before the vector is made, so a bad count allocates nothing. The limits are inclusive:
  // 1 and 4096 pass, while 0 and 4097 give E_INVALIDARG and nil.
  if (count <= 0 || count > kMaxNext) {
    PushResultCode(L, E_INVALIDARG);
    lua_pushnil(L);
    return 2;
  }
  return RunGuarded(L, EnumClass, [&] {
    std::vector<Item*> items(static_cast<size_t>(count), nullptr);
    ULONG fetched = 0;
    const HRESULT hr = enumerator->Next(static_cast<ULONG>(count), items.data(), &fetched);
    PushResultCode(L, hr);
    // The choice rests on the fetched count and not on hr, so a short fetch still returns the
    // items it gave.
    if (fetched == 0) {
      lua_pushnil(L);
    } else {
      lua_createtable(L, static_cast<int>(fetched), 0);
    }
    // The second bound keeps the loop inside the vector should the enumerator report more than was
    // asked for. With A, null, B fetched, the table gets A at 1 and B at 3.
    for (ULONG i = 0; i < fetched && i < items.size(); ++i) {
      if (items[i] == nullptr) continue;
      PushLuaObject(L, ItemClass, items[i]);
      lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    // Gives back the references Next handed out. The pushed objects stay valid because each
    // CLuaHolder took a reference of its own, so this must come after the pushes.
    for (Item* item : items) {
      if (item != nullptr) item->Release();
    }
    return 2;
  });
}

template <class Enumerator, class Item, const char* ItemClass, const char* EnumClass>
constexpr auto EnumeratorRows() {
  return std::to_array<MethodRow<Enumerator>>({
      HookRow<Enumerator>("Next", &Next<Enumerator, Item, ItemClass, EnumClass>,
                          "int32 count (1..n) -> hr, {item} or nil"),
      ValueIn<&Enumerator::Skip, Arg::UInt32>("Skip"),
      ResultOnly<&Enumerator::Reset>("Reset"),
      HookRow<Enumerator>("Clone", &ObjectOut<Enumerator, &Enumerator::Clone, EnumClass>,
                          "-> hr, a copy of this enumerator?"),
  });
}

constexpr auto kEnumTaskRows = EnumeratorRows<IEnumTask, ITaskBasic, names::kTaskBasic, names::kEnumTask>();
// HeldAs casts the held pointer without a check, so the interface named here must fit what is
// pushed under this class name.
constexpr ClassTable<IEnumTask, kEnumTaskRows.size()> kEnumTaskTable{names::kEnumTask, HeldAs<IEnumTask>,
                                                                     kEnumTaskRows, CollectLuaHolder};
constexpr auto kEnumTaskMethods = MethodsOf<kEnumTaskTable>();

constexpr auto kEnumCategoryRows =
    EnumeratorRows<IEnumCategory, ICategory, names::kCategory, names::kEnumCategory>();
constexpr ClassTable<IEnumCategory, kEnumCategoryRows.size()> kEnumCategoryTable{
    names::kEnumCategory, HeldAs<IEnumCategory>, kEnumCategoryRows, CollectLuaHolder};
constexpr auto kEnumCategoryMethods = MethodsOf<kEnumCategoryTable>();

constexpr auto kEnumCategoryViewRows =
    EnumeratorRows<IEnumCategoryView, ICategoryView, names::kCategoryView, names::kEnumCategoryView>();
constexpr ClassTable<IEnumCategoryView, kEnumCategoryViewRows.size()> kEnumCategoryViewTable{
    names::kEnumCategoryView, HeldAs<IEnumCategoryView>, kEnumCategoryViewRows, CollectLuaHolder};
constexpr auto kEnumCategoryViewMethods = MethodsOf<kEnumCategoryViewTable>();

}  // namespace

LuaClassMethods EnumTaskMethods() { return kEnumTaskMethods; }
LuaClassMethods EnumCategoryMethods() { return kEnumCategoryMethods; }
LuaClassMethods EnumCategoryViewMethods() { return kEnumCategoryViewMethods; }

}  // namespace tessary::luahost
