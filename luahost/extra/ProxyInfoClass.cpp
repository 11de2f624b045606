// A proxy description, read only; its setter class derives from it, so the
// methods accept any object of the family.

#include "kernel/proxy/IProxyInfo.h"
#include "kernel/proxy/IProxyInfoSetting.h"
#include "luahost/extra/TaskExtraClasses.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/task/DerivedObjects.h"
#include "luahost/typed/TypedRows.h"

namespace tessary::luahost {
namespace {

using Proxy = IProxyInfo;

constexpr Derivation kDerivations[] = {{&IID_IProxyInfoSetting, names::kProxyInfoSetting}};

constexpr auto kRows = std::to_array<MethodRow<Proxy>>({
    HookRow<Proxy>("GetDerivedObject", &DerivedObject<Proxy, kDerivations>, "-> the object as its most derived class"),
    ValueOut<&Proxy::GetProxyType>("GetProxyType"),
    ValueOut<&Proxy::GetServer, Out::Text>("GetServer"),
    ValueOut<&Proxy::GetPort, Out::U16>("GetPort"),
    ValueOut<&Proxy::GetUser, Out::Text>("GetUser"),
    ValueOut<&Proxy::GetPassword, Out::Text>("GetPassword"),
});
constexpr ClassTable<Proxy, kRows.size()> kTable{names::kProxyInfo, QueriedAs<Proxy>, kRows, CollectLuaHolder};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

LuaClassMethods ProxyInfoMethods() { return kMethods; }

}  // namespace tessary::luahost
