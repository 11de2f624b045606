// The task property list: a count, and values by position or by property
// id. A value is pushed only when it is a number or a text, so a script
// tells "no such kind of value" by the count of results.

#include "luahost/batch/BatchClasses.h"
#include "luahost/batch/ITaskPropertyList.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaMethodFamilies.h"

namespace tessary::luahost {
namespace {

using List = ITaskPropertyList;

// Empty before the call, cleared after it on every way out.
class ScopedVariant {
 public:
  ScopedVariant() { VariantInit(&value_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  ~ScopedVariant() { VariantClear(&value_); }
  VARIANT* Out() { return &value_; }
  const VARIANT& Get() const { return value_; }

 private:
  VARIANT value_;
};

// hr, the property id (-1 when none came back), then the value.
int GetItem(lua_State* L, void*, List* list) {
  const auto index = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  return RunGuarded(L, names::kTaskPropertyList, [&] {
    ScopedVariant value;
    ULONG id = ~ULONG{0};
    PushResultCode(L, list->GetItem(index, &id, value.Out()));
    lua_pushinteger(L, static_cast<int32_t>(id));
    return 2 + PushVariant(L, value.Get());
  });
}

// hr, then the value.
int GetValue(lua_State* L, void*, List* list) {
  const auto id = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  return RunGuarded(L, names::kTaskPropertyList, [&] {
    ScopedVariant value;
    PushResultCode(L, list->GetValue(id, value.Out()));
    return 1 + PushVariant(L, value.Get());
  });
}

constexpr auto kRows = std::to_array<MethodRow<List>>({
    ValueOut<&List::GetCount>("GetCount"),
    HookRow<List>("GetItem", &GetItem, "uint32 index -> hr, uint32 id, value?"),
    HookRow<List>("GetValue", &GetValue, "uint32 id -> hr, value?"),
});
constexpr ClassTable<List, kRows.size()> kTable{names::kTaskPropertyList, HeldAs<List>, kRows, CollectLuaHolder};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

LuaClassMethods TaskPropertyListMethods() { return kMethods; }

}  // namespace tessary::luahost
