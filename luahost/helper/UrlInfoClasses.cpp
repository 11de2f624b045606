/*
 * Gives Lua scripts the parts of a URL through two classes, one with the getters and one with the
 * setters. A script fills a setting object part by part, then calls GetBasedObject to get the
 * readable class that other methods, such as MakeUrl, accept. The getters also serve setting
 * objects.
 */
#include "luahost/frame/LuaClassNames.h"
#include "luahost/frame/LunarisImports.h"
#include "luahost/helper/HelperClasses.h"
#include "luahost/method/LuaMethodFamilies.h"
#include "taskmgr/info/IUrlInfo.h"

namespace tessary::luahost {
namespace {

// The parent class: its methods also answer objects of the setting class.
constexpr auto kInfoRows = std::to_array<MethodRow<IUrlInfo>>({
    ValueOut<&IUrlInfo::GetSchema, Out::Text>("GetSchema"),
    ValueOut<&IUrlInfo::GetUser, Out::Text>("GetUser"),
    ValueOut<&IUrlInfo::GetPassword, Out::Text>("GetPassword"),
    ValueOut<&IUrlInfo::GetHostName, Out::Text>("GetHostName"),
    ValueOut<&IUrlInfo::GetPort, Out::U16>("GetPort"),
    ValueOut<&IUrlInfo::GetPath, Out::Text>("GetPath"),
    ValueOut<&IUrlInfo::GetCodePage, Out::Int32>("GetCodePage"),
});
constexpr ClassTable<IUrlInfo, kInfoRows.size()> kInfoTable{names::kUrlInfo, HeldAs<IUrlInfo>, kInfoRows,
                                                           CollectLuaHolder};
constexpr auto kInfoMethods = MethodsOf<kInfoTable>();

// A new object of the parsed-URL class over the same pointer, without a result code.
int GetBasedObject(lua_State* L, void*, IUrlInfoSetting* info) {
  // No copy is made: both Lua objects stand on one C++ object, so a part set later through the
  // setting object concerns this one too.
  return RunGuarded(L, names::kUrlInfoSetting, [&] {
    PushLuaObject(L, names::kUrlInfo, info);
    return 1;
  });
}

// GetBasedObject needs a hook because it returns an object and no code; the setters fit the
// families.
constexpr auto kSettingRows = std::to_array<MethodRow<IUrlInfoSetting>>({
    HookRow<IUrlInfoSetting>("GetBasedObject", &GetBasedObject, "-> UrlInfo"),
    TextIn<&IUrlInfoSetting::SetSchema>("SetSchema"),
    TextIn<&IUrlInfoSetting::SetUser>("SetUser"),
    TextIn<&IUrlInfoSetting::SetPassword>("SetPassword"),
    TextIn<&IUrlInfoSetting::SetHostName>("SetHostName"),
    ValueIn<&IUrlInfoSetting::SetPort, Arg::U16>("SetPort"),
    TextIn<&IUrlInfoSetting::SetPath>("SetPath"),
    ValueIn<&IUrlInfoSetting::SetCodePage, Arg::UInt32>("SetCodePage"),
});
constexpr ClassTable<IUrlInfoSetting, kSettingRows.size()> kSettingTable{
    names::kUrlInfoSetting, HeldAs<IUrlInfoSetting>, kSettingRows};
constexpr auto kSettingMethods = MethodsOf<kSettingTable>();

}  // namespace

LuaClassMethods UrlInfoMethods() { return kInfoMethods; }
LuaClassMethods UrlInfoSettingMethods() { return kSettingMethods; }

}  // namespace tessary::luahost
