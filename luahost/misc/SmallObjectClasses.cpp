/*
 * Builds the Lua method tables of four classes at compile time and hands them out through four
 * accessors. A row pairs a script name with either a forwarding template or a hook function. A
 * class table adds the class name, the resolver that gets the interface from the userdata block
 * and, except for the proxy setting, a collector; MethodsOf turns the result into Lua functions.
 * At run time Invoke checks the receiver and resolves the interface first, so the hooks here start
 * with a non-null object and read only their own arguments, from index 2.
 */
#include "luahost/misc/SmallObjectClasses.h"

#include "category/subset/ICategoryViewSubsetFilter.h"
#include "category/view/ICategoryView.h"
#include "foundation/storage/IStorageTransaction.h"
#include "kernel/proxy/IProxyInfoSetting.h"
#include "kernel/proxyverify/IProxyVerifier.h"
#include "luahost/callback/StartWithHandler.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaObjectArgs.h"
#include "luahost/typed/CompleteOnlyCallbackT.h"
#include "luahost/typed/TypedRows.h"
#include "tessary/IEnumTask.h"

namespace tessary::luahost {
namespace {

using Verifier = IProxyVerifier;
using ProxySetting = IProxyInfoSetting;
using Transaction = IStorageTransaction;
using Subset = ICategoryViewSubsetFilter;
using VerifyCallback = CCompleteOnlyCallbackT<IProxyVerifierVerifyCallback, Verifier, names::kProxyVerifier>;
using FilterCallback =
    CCompleteOnlyCallbackT<ICategoryViewSubsetFilterFilterCallback, Subset, names::kCategoryViewSubsetFilter>;

// The optional handler is looked for at index 2. The lambda captures `verifier` by reference, so
// StartWithHandler has to run it before this method returns.
int VerifyAsync(lua_State* L, void*, Verifier* verifier) {
  return StartWithHandler<VerifyCallback>(
      L, names::kProxyVerifier, 2, HandlerUse::Optional,
      [&](IProxyVerifierVerifyCallback* callback, ULONG cookie) { return verifier->VerifyAsync(callback, cookie); });
}

// Same pattern as VerifyAsync, but with the callback type tied to the subset's class.
int FilterAsync(lua_State* L, void*, Subset* subset) {
  return StartWithHandler<FilterCallback>(
      L, names::kCategoryViewSubsetFilter, 2, HandlerUse::Optional,
      [&](ICategoryViewSubsetFilterFilterCallback* callback, ULONG cookie) {
        return subset->FilterAsync(callback, cookie);
      });
}

// Maps a position in the subset to an index through the COM call. The argument is read before
// RunGuarded because a wrong one raises a Lua error, and that longjmp must not cross a C++ frame
// with destructors.
int GetTaskViewIndex(lua_State* L, void*, Subset* subset) {
  const auto position = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  return RunGuarded(L, names::kCategoryViewSubsetFilter, [&] {
    ULONG index = 0;
    const HRESULT hr = subset->GetTaskViewIndex(position, &index);
    PushResultCode(L, hr);
    // A failure gives the script the code alone, never an index of 0 that could pass for a real
    // one.
    if (FAILED(hr)) return 1;
    // The unsigned index is pushed as a signed 32-bit value: 0xFFFFFFFF would arrive as -1.
    lua_pushinteger(L, static_cast<int32_t>(index));
    return 2;
  });
}

// `level` is read up front for the same longjmp reason; the lambda only fills the out pointer, and
// pushing the code and the object is left to PushObjectResult.
int EnumTask(lua_State* L, void*, Subset* subset) {
  const auto level = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  return PushObjectResult<IEnumTask, names::kEnumTask, When::OnSuccess>(
      L, [&](IEnumTask** out) { return subset->EnumTask(level, out); });
}

// The other subset is borrowed from its script object for the call; one
// without an interface gives no values.
int UnionSubset(lua_State* L, void*, Subset* subset) {
  // The downcast from IUnknown has no run-time check of its own. It rests on the Exact class
  // check, so changing the class name or the check here means changing the cast as well.
  auto* other = static_cast<Subset*>(ReadObjectArg(L, 2, names::kCategoryViewSubsetFilter, ObjectCheck::Exact));
  if (other == nullptr) return 0;
  return RunGuarded(L, names::kCategoryViewSubsetFilter, [&] {
    PushResultCode(L, subset->UnionSubset(other));
    return 1;
  });
}

constexpr auto kVerifierRows = std::to_array<MethodRow<Verifier>>({
    HookRow<Verifier>("VerifyAsync", &VerifyAsync, "[handler, uint32 cookie] -> hr"),
    ResultOnly<&Verifier::Cancel>("Cancel"),
});
// A named constexpr object with static storage is needed here, because MethodsOf and Invoke take
// the table by reference as a template argument.
constexpr ClassTable<Verifier, kVerifierRows.size()> kVerifierTable{names::kProxyVerifier, HeldAs<Verifier>,
                                                                    kVerifierRows, CollectLuaHolder};
// Holds the `__gc` record, one record per row and a null terminator: the two rows above give four
// records.
constexpr auto kVerifierMethods = MethodsOf<kVerifierTable>();

// Apart from GetBasedObject, these rows have no out values, so a script gets one result code from
// each setter.
constexpr auto kProxyRows = std::to_array<MethodRow<ProxySetting>>({
    HookRow<ProxySetting>("GetBasedObject", &BasedObject<ProxySetting, names::kProxyInfo>, "-> ProxyInfo"),
    ValueIn<&ProxySetting::SetProxyType, Arg::UInt32>("SetProxyType"),
    TextIn<&ProxySetting::SetServer>("SetServer"),
    ValueIn<&ProxySetting::SetPort, Arg::U16>("SetPort"),
    TextIn<&ProxySetting::SetUser>("SetUser"),
    TextIn<&ProxySetting::SetPassword>("SetPassword"),
});
// The one table here without a collector, so its `__gc` record has a null function. It also
// resolves through QueriedAs instead of HeldAs; when the resolver gives null, the method returns
// no values at all, not even a code.
constexpr ClassTable<ProxySetting, kProxyRows.size()> kProxyTable{names::kProxyInfoSetting, QueriedAs<ProxySetting>,
                                                                  kProxyRows};
constexpr auto kProxyMethods = MethodsOf<kProxyTable>();

// IsBegun answers S_OK while a transaction is open and S_FALSE otherwise.
constexpr auto kTransactionRows = std::to_array<MethodRow<Transaction>>({
    ResultOnly<&Transaction::Begin>("Begin"),
    ResultOnly<&Transaction::IsBegun>("IsBegun"),
    ResultOnly<&Transaction::Commit>("Commit"),
    ResultOnly<&Transaction::Rollback>("Rollback"),
});
constexpr ClassTable<Transaction, kTransactionRows.size()> kTransactionTable{
    names::kStorageTransaction, HeldAs<Transaction>, kTransactionRows, CollectLuaHolder};
constexpr auto kTransactionMethods = MethodsOf<kTransactionTable>();

// Scripts must test the code before using a second value: GetTaskCount and GetTaskViewIndex push
// only the code on failure. The test is FAILED, so S_FALSE still brings the value.
constexpr auto kSubsetRows = std::to_array<MethodRow<Subset>>({
    HookRow<Subset>("GetView", &ObjectOnSuccess<ICategoryView, &Subset::GetView, names::kCategoryView>,
                    "-> hr; ok: CategoryView?"),
    HookRow<Subset>("FilterAsync", &FilterAsync, "[handler, uint32 cookie] -> hr"),
    ValueOut<&Subset::GetTaskCount, Out::Int32, When::OnSuccess>("GetTaskCount"),
    HookRow<Subset>("GetTaskViewIndex", &GetTaskViewIndex, "uint32 position -> hr; ok: int32 index"),
    HookRow<Subset>("EnumTask", &EnumTask, "uint32 level -> hr; ok: EnumTask?"),
    HookRow<Subset>("UnionSubset", &UnionSubset, "CategoryViewSubsetFilter -> hr"),
});
constexpr ClassTable<Subset, kSubsetRows.size()> kSubsetTable{names::kCategoryViewSubsetFilter, HeldAs<Subset>,
                                                              kSubsetRows, CollectLuaHolder};
constexpr auto kSubsetMethods = MethodsOf<kSubsetTable>();

}  // namespace

// The accessors return a small view that points into the constexpr tables above, which is why
// those must keep static storage.
LuaClassMethods ProxyVerifierMethods() { return kVerifierMethods; }
LuaClassMethods ProxyInfoSettingMethods() { return kProxyMethods; }
LuaClassMethods StorageTransactionMethods() { return kTransactionMethods; }
LuaClassMethods CategoryViewSubsetFilterMethods() { return kSubsetMethods; }

}  // namespace tessary::luahost
