// The plain extra class. Its receivers may be any extra object (the typed
// extra classes derive from it), so the methods work on the holder's plain
// ITaskExtra pointer.

#include "luahost/extra/TaskExtraClasses.h"

#include "kernel/proxy/IProxyInfo.h"
#include "luahost/extra/TaskExtraSocketConnect.h"
#include "luahost/extra/TaskExtraUserData.h"
#include "luahost/frame/LuaClassNames.h"
#include "luahost/method/LuaCallRows.h"
#include "luahost/method/LuaObjectArgs.h"
#include "luahost/task/DerivedObjects.h"
#include "task/ITask.h"
#include "task/ITaskExtra.h"
#include "task/channel/ITaskChannelInfo.h"
#include "tasktypes/bt/IBtTaskExtra.h"
#include "tasktypes/emule/IEmuleTaskExtra.h"
#include "tasktypes/p2sp/IP2spTaskExtra.h"
#include "tessary/ITaskMgr.h"
#include "utf8/Utf8Codec.h"

namespace tessary::luahost {
namespace {

using Extra = ITaskExtra;

// Pairs an interface to ask for with the Lua class to push the extra under. A new task type with
// its own extra interface needs a row here; group tasks have none, because GetDerivedObject finds
// them another way.
constexpr Derivation kDerivations[] = {
    {&IID_IP2spTaskExtra, names::kP2spTaskExtra},
    {&IID_IBtTaskExtra, names::kBtTaskExtra},
    {&IID_IEmuleTaskExtra, names::kEmuleTaskExtra},
};

// A group task's extra answers no typed extra interface of its own: it is
// known by its task.
int GetDerivedObject(lua_State* L, void*, Extra* extra) {
  // A return of 1 means a typed object is already on the stack. Any other result goes on to the
  // group test.
  if (PushDerivedObject(L, extra, kDerivations) == 1) return 1;
  return RunGuarded(L, names::kTaskExtra, [&] {
    platform::ComPtr<ITask> task;
    // A call that succeeds but gives no task is treated like a failure. Returning 0 pushes
    // nothing, so the script sees no object and no error.
    if (FAILED(extra->GetTask(task.Out())) || !task) return 0;
    platform::ComPtr<IUnknown> group;
    // The query is only a test, so IUnknown is type enough for the result, and the reference is
    // dropped at the end of the body.
    if (FAILED(task->QueryInterface(IID_IGroupTask, group.OutVoid())) || !group) return 0;
    // What is pushed is the extra, not the task that was just queried: only the class name
    // changes.
    PushLuaObject(L, names::kGroupTaskExtra, extra);
    return 1;
  });
}

// A proxy that is not a proxy object clears the task's proxy for the mask.
int SetProxy(lua_State* L, void*, Extra* extra) {
  const ULONG mask = static_cast<ULONG>(ReadArg(L, 2, Arg::UInt32).integer);
  // Anything but userdata, such as nil, a missing argument or a string, leaves `held` null and so
  // asks for clearing. Userdata has to get through the object check. The argument is read before
  // the guarded body, as the mask is.
  IUnknown* held = lua_isuserdata(L, 3) ? ReadObjectArg(L, 3, names::kProxyInfo, ObjectCheck::KindOf) : nullptr;
  return RunGuarded(L, names::kTaskExtra, [&] {
    platform::ComPtr<IProxyInfo> proxy;
    HRESULT hr = S_OK;
    // With no object, hr stays S_OK and SetProxy gets the mask with a null proxy. With one, a
    // failed query skips SetProxy, so an object that lacks the interface changes nothing and is
    // not mistaken for a request to clear.
    if (held != nullptr) hr = held->QueryInterface(IID_IProxyInfo, proxy.OutVoid());
    if (SUCCEEDED(hr)) hr = extra->SetProxy(mask, proxy.Get());
    PushResultCode(L, hr);
    return 1;
  });
}

// What the script gets depends on the array, not on the result code. A null array gives the code
// alone; an array with a count of 0 also gives the code alone but is still freed; a count of 3
// gives the code and a table of three names.
int GetDownloadFileList(lua_State* L, void*, Extra* extra) {
  return RunGuarded(L, names::kTaskExtra, [&] {
    BSTR* files = nullptr;
    ULONG count = 0;
    const HRESULT hr = extra->GetDownloadFileList(&files, &count);
    PushResultCode(L, hr);
    // Nothing was handed out, so there is nothing to free and this early return is allowed to
    // bypass the release below.
    if (files == nullptr) return 1;
    int pushed = 1;
    if (count != 0) {
      lua_createtable(L, static_cast<int>(count), 0);
      for (ULONG i = 0; i < count; ++i) {
        // A null entry becomes an empty string, which keeps the table free of holes, so its length
        // equals the count and positions match the kernel's list.
        const std::string name = files[i] == nullptr ? std::string() : utf8::Utf16ToUtf8(files[i]);
        lua_pushlstring(L, name.data(), name.size());
        // Lua lists start at 1, so entry 0 goes to slot 1. The table is at -2 because the name was
        // just pushed on top of it; storing pops the name and leaves the table on top again.
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
      }
      pushed = 2;
    }
    // The array and its strings belong to the extra's allocator and go back with the count it
    // gave. This has to come after the loop, which reads the strings, and it runs for a count of 0
    // as well.
    extra->FreeDownloadFileList(files, count);
    return pushed;
  });
}

// The status alone, without a result code.
int GetFreeDcdnStatus(lua_State* L, void*, Extra* extra) {
  const LONG file = static_cast<LONG>(ReadArg(L, 2, Arg::LenientInt).integer);
  return RunGuarded(L, names::kTaskExtra, [&] {
    // The call's result code is dropped, so this starting 0 is what a script gets when the call
    // writes nothing.
    ULONG status = 0;
    extra->GetFreeDcdnStatus(file, &status);
    lua_pushinteger(L, static_cast<lua_Integer>(status));
    return 1;
  });
}

// Product ownership is not kept by this kernel; the method answers nothing.
int SetOwnerProductId(lua_State*, void*, Extra*) { return 0; }

// The forwards from here on fit the helpers, which take no holder block, to the signature a hook
// must have. The helpers read the script's arguments from the stack themselves.
int SetUserData(lua_State* L, void*, Extra* extra) { return SetTaskExtraUserData(L, extra); }
int GetUserData(lua_State* L, void*, Extra* extra) { return GetTaskExtraUserData(L, extra); }
// Nil or no argument clears the info on the extra. A record that was already released is answered
// with E_INVALIDARG, so an emptied record is not taken for a request to clear.
int SetSocketConnectInfo(lua_State* L, void*, Extra* extra) { return SetTaskExtraSocketConnectInfo(L, extra); }
// Only S_OK brings a record; any other code, S_FALSE included, comes back alone. The record keeps
// this extra referenced until a script releases it or Lua collects it.
int GetSocketConnectInfo(lua_State* L, void*, Extra* extra) { return GetTaskExtraSocketConnectInfo(L, extra); }
// The record goes back to the extra that handed it out, whichever receives the call.
int ReleaseSocketConnectInfo(lua_State* L, void*, Extra*) { return ReleaseTaskExtraSocketConnectInfo(L); }

// Play dispatch has no off switch: the flag argument is not read.
constexpr MethodRow<Extra> kSetPlayDispatch = ResultOnly<&Extra::SetPlayDispatch>("SetPlayDispatch");

// Two outs, so the row is written by hand. Both start at 0 and are pushed whatever the code, so a
// failed call that writes nothing reads as off with mode 0.
constexpr MethodRow<Extra> kGetCdnSaveModeInfo{
    "GetCdnSaveModeInfo", family::kNoArgs, 0,
    [](Extra* o, const LuaArgs&, LuaOuts& out) {
      ULONG on = 0;
      ULONG mode = 0;
      const HRESULT hr = o->GetCdnSaveModeInfo(&on, &mode);
      out[0].integer = on;
      out[1].integer = mode;
      return hr;
    },
    {Out::Bool, Out::Int32}, 2, When::Always};

// In carries the script's arguments to the interface call and answers with its result code, so
// IsAdditionalFlagOn and IsPropertyVerify give their answer as a code, not a boolean.
// SetOwnerProductId keeps its row although it does nothing: without it a script calling the method
// would stop with an error on a nil value.
constexpr auto kRows = std::to_array<MethodRow<Extra>>({
    HookRow<Extra>("GetDerivedObject", &GetDerivedObject,
                   "-> the type's extra object (P2spTaskExtra, BtTaskExtra, EmuleTaskExtra or GroupTaskExtra)?"),
    HookRow<Extra>("GetTask", &ObjectOut<ITask, &Extra::GetTask, names::kTask>, "-> hr, Task?"),
    HookRow<Extra>("SetProxy", &SetProxy, "uint32 mask, [ProxyInfo] -> hr"),
    HookRow<Extra>("GetProxy", &ObjectOutWith<IProxyInfo, &Extra::GetProxy, names::kProxyInfo, Arg::UInt32>,
                   "uint32 -> hr, ProxyInfo?"),
    ValueIn<&Extra::SetSpecialType>("SetSpecialType"),
    ValueOut<&Extra::GetSpecialType>("GetSpecialType"),
    ResultOnly<&Extra::IsPlayDispatchSupported>("IsPlayDispatchSupported"),
    kSetPlayDispatch,
    ResultOnly<&Extra::IsPlayDispatch>("IsPlayDispatch"),
    ValueOut<&Extra::GetFailureErrorCode>("GetFailureErrorCode"),
    ValueIn<&Extra::SetTemporary, Arg::Bool>("SetTemporary"),
    ResultOnly<&Extra::IsTemporary>("IsTemporary"),
    ValueIn<&Extra::SetOpenOnComplete, Arg::Bool>("SetOpenOnComplete"),
    ResultOnly<&Extra::IsOpenOnComplete>("IsOpenOnComplete"),
    In<&Extra::Accelerate, Arg::Text>("Accelerate"),
    ValueIn<&Extra::SetVipResourceEnableNecessary, Arg::Bool>("SetVipResourceEnableNecessary"),
    ResultOnly<&Extra::IsVipResourceEnableNecessary>("IsVipResourceEnableNecessary"),
    ValueIn<&Extra::SetConsumedVipSize, Arg::I64>("SetConsumedVipSize"),
    ValueOut<&Extra::GetConsumedVipSize, Out::U64>("GetConsumedVipSize"),
    ValueIn<&Extra::SetForbidden, Arg::Bool>("SetForbidden"),
    ResultOnly<&Extra::IsForbidden>("IsForbidden"),
    HookRow<Extra>("GetChannelInfo", &ObjectOut<ITaskChannelInfo, &Extra::GetChannelInfo, names::kTaskChannelInfo>,
                   "-> hr, TaskChannelInfo?"),
    ValueIn<&Extra::TrackChannelInfo, Arg::Bool>("TrackChannelInfo"),
    ResultOnly<&Extra::IsChannelInfoTracked>("IsChannelInfoTracked"),
    HookRow<Extra>("SetSocketConnectInfo", &SetSocketConnectInfo, "SocketConnectInfo or nil -> hr"),
    HookRow<Extra>("GetSocketConnectInfo", &GetSocketConnectInfo, "-> hr; ok: SocketConnectInfo"),
    HookRow<Extra>("ReleaseSocketConnectInfo", &ReleaseSocketConnectInfo, "SocketConnectInfo -> hr"),
    ValueIn<&Extra::SetCreationRequestType, Arg::UInt32>("SetCreationRequestType"),
    ValueOut<&Extra::GetCreationRequestType>("GetCreationRequestType"),
    In<&Extra::SetAdditionalFlag, Arg::UInt32, Arg::OptBoolTrue>("SetAdditionalFlag"),
    In<&Extra::IsAdditionalFlagOn, Arg::UInt32>("IsAdditionalFlagOn"),
    HookRow<Extra>("GetDownloadFileList", &GetDownloadFileList, "-> hr, {text}?"),
    kGetCdnSaveModeInfo,
    In<&Extra::ForbidResourceSearchSource, Arg::UInt32, Arg::Bool>("ForbidResourceSearchSource"),
    ValueOut<&Extra::GetLastStatusChangeTime, Out::U64>("GetLastStatusChangeTime"),
    In<&Extra::IsPropertyVerify, Arg::LenientInt, Arg::LenientInt>("IsPropertyVerify"),
    HookRow<Extra>("SetUserData", &SetUserData, "text owner GUID, text key, value -> hr"),
    HookRow<Extra>("GetUserData", &GetUserData, "text owner GUID, text key -> hr, value or nil"),
    In<&Extra::SetProductInfo, Arg::Text>("SetProductInfo"),
    In<&Extra::SetOrigin, Arg::Text>("SetOrigin"),
    ValueIn<&Extra::SetDownloadStrategy, Arg::UInt32>("SetDownloadStrategy"),
    In<&Extra::SetTaskExtInfo, Arg::Text, Arg::Bool>("SetTaskExtInfo"),
    HookRow<Extra>("SetOwnerProductId", &SetOwnerProductId, "-> nothing (not served)"),
    In<&Extra::SetTaskExtStat, Arg::Text, Arg::Text, Arg::LenientInt>("SetTaskExtStat"),
    HookRow<Extra>("GetFreeDcdnStatus", &GetFreeDcdnStatus, "int file -> int32 status"),
    In<&Extra::SetTaskPriorityLevel, Arg::UInt32, Arg::UInt32>("SetTaskPriorityLevel"),
});
// HeldAs takes the holder's pointer as it is, with no query, which works for the typed extras too
// because they are ITaskExtra objects. The P2sp and Emule extra tables use QueriedAs instead,
// since they need more than the plain interface. This table also names the collector,
// CollectLuaHolder, which those two do not.
constexpr ClassTable<Extra, kRows.size()> kTable{names::kTaskExtra, HeldAs<Extra>, kRows, CollectLuaHolder};
constexpr auto kMethods = MethodsOf<kTable>();

}  // namespace

LuaClassMethods TaskExtraMethods() { return kMethods; }

}  // namespace tessary::luahost
